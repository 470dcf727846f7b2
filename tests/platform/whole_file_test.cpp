// Reading an input file whole: up to the size the caller names, and why not in plain words.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

TEST(WholeFile, ReadsUpToTheLimitAndSaysWhyNot) {
  test::ScratchDirectory dir;
  const std::string ten(
      "ab\r\n\0\x1B"
      "3\xFF\n\x1A",
      10);
  std::ofstream(dir.file("ten"), std::ios::binary) << ten;
  std::ofstream(dir.file("empty"), std::ios::binary).flush();
  struct Case {
    std::string path;
    size_t mostBytes;
    std::string bytes;    // what is read
    std::string failure;  // or why not
  };
  const Case cases[] = {
      {dir.file("ten"), 10, ten, ""},
      {dir.file("ten"), 9, "", "larger than 9 bytes"},
      {dir.file("empty"), 0, "", ""},
      {"/dev/null", 10, "", ""},                                // a device that ends
      {"/dev/zero", size_t{1} << 20, "", "larger than 1 MiB"},  // one that does not
      {dir.path(), 10, "", "Is a directory"},
      {dir.file("missing"), 10, "", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " up to " + std::to_string(c.mostBytes));
    const WholeFile file = readWholeFile(c.path, c.mostBytes);
    EXPECT_EQ(file.read, c.failure.empty());
    EXPECT_EQ(file.bytes, c.bytes);
    EXPECT_EQ(file.failure, c.failure);
  }
}

}  // namespace
}  // namespace pk
