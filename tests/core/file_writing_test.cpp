// The one rule for writing files: created fresh, never through what the name stood for, and
// replaced whole or not at all.
#include "core/file_writing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;

// The order of the chain matters: the stream is used only once the replacement is ready, and a
// failed fputs skips commit, so the destructor abandons the file. fputs stops at a zero byte, so
// bytes must be text without one.
bool writeWhole(const std::string& path, NameOwner owner, const std::string& bytes) {
  FileReplacement file(path, owner);
  return file.ready() && std::fputs(bytes.c_str(), file.stream()) >= 0 && file.commit();
}

TEST(FileWriting, AFreshFileReplacesAFileOrALinkButNeverADevice) {
  test::ScratchDirectory dir;
  std::ofstream(dir.file("target")) << "kept";
  std::ofstream(dir.file("old")) << "old";
  fs::create_symlink(dir.file("target"), dir.file("link"));
  fs::create_symlink(dir.file("missing"), dir.file("dangling"));
  for (const char* name : {"old", "link", "dangling", "new"}) {
    SCOPED_TRACE(name);
    const int fd = createFreshFile(dir.file(name));
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
    // symlink_status does not follow links, so this shows that the name itself has become a
    // regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(name))));
    EXPECT_EQ(fs::file_size(dir.file(name)), 0u);
  }
  // Opening through the links would have emptied "target" and created "missing"; both are as they
  // were.
  EXPECT_EQ(fileBytes(dir.file("target")), "kept");
  EXPECT_FALSE(fs::exists(dir.file("missing")));
  EXPECT_LT(createFreshFile("/dev/null"), 0);
  // A refusal alone is not enough: a process with the rights to do so could have removed the
  // device first.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_LT(createFreshFile(dir.path()), 0);
}

// A link in a data directory is replaced; one the user named leads to the file replaced. The
// replaced file keeps its permissions, and an abandoned replacement leaves everything as it was.
TEST(FileWriting, AReplacementTakesThePlaceOfTheNameOrOfTheFileTheUserNamed) {
  test::ScratchDirectory dir;
  fs::create_directory(dir.file("home"));
  std::ofstream(dir.file("home/field")) << "theirs";
  std::ofstream(dir.file("home/picture")) << "old picture";
  ::chmod(dir.file("home/picture").c_str(), 0600);
  fs::create_symlink(dir.file("home/field"), dir.file("field"));
  fs::create_symlink(dir.file("home/picture"), dir.file("picture"));

  // The program owns this name, so the link itself gives way to a regular file and the file it led
  // to keeps its bytes.
  ASSERT_TRUE(writeWhole(dir.file("field"), NameOwner::Program, "new field"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file("field"))));
  EXPECT_EQ(fileBytes(dir.file("field")), "new field");
  EXPECT_EQ(fileBytes(dir.file("home/field")), "theirs");

  ASSERT_TRUE(writeWhole(dir.file("picture"), NameOwner::User, "new picture"));
  EXPECT_TRUE(fs::is_symlink(dir.file("picture")));
  EXPECT_EQ(fileBytes(dir.file("home/picture")), "new picture");
  // The mode 0600 set above survives, although the content is new.
  EXPECT_EQ(fs::status(dir.file("home/picture")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  {
    // Leaving the block without commit destroys the replacement with its text half written.
    FileReplacement abandoned(dir.file("home/picture"), NameOwner::User);
    ASSERT_TRUE(abandoned.ready());
    std::fputs("half a pic", abandoned.stream());
  }
  EXPECT_EQ(fileBytes(dir.file("home/picture")), "new picture");
  // Exactly "field" and "picture" remain, so neither the committed nor the abandoned replacement
  // has left a temporary file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("home")), fs::directory_iterator()), 2);

  FileReplacement overADirectory(dir.file("home"), NameOwner::Program);
  EXPECT_FALSE(overADirectory.ready());
  EXPECT_TRUE(fs::is_directory(dir.file("home")));
  FileReplacement nowhere(dir.file("no/such/file"), NameOwner::User);
  EXPECT_FALSE(nowhere.ready());
  // The texts expected here and below are the system's messages for ENOENT and EISDIR.
  EXPECT_EQ(nowhere.failure(), "No such file or directory");
  FileReplacement directory(dir.file("home"), NameOwner::User);
  EXPECT_EQ(directory.failure(), "Is a directory");
}

}  // namespace
}  // namespace pk
