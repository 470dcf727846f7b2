// The file services the dialogs rely on: line reading, the target name probe, drives.
#include "core/file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace pk {
namespace {

std::vector<std::string> linesOf(const test::TempTree& tree, const std::string& content) {
  tree.file("text", content);
  LineReader reader;
  EXPECT_TRUE(reader.open(tree.path("text")));
  std::vector<std::string> lines;
  std::string line;
  while (reader.readLine(line)) lines.push_back(line);
  return lines;
}

TEST(LineReader, LinesEndAtCrLfLfOrALoneCr) {
  test::TempTree tree;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(linesOf(tree, ""), Lines{});
  EXPECT_EQ(linesOf(tree, "\n"), Lines{""});
  EXPECT_EQ(linesOf(tree, "a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  // The first CR stands alone and ends "a"; the CR LF behind it then ends an empty line. Nothing
  // follows the last LF, so no further line comes of it.
  EXPECT_EQ(linesOf(tree, "a\r\r\nb\n\n"), (Lines{"a", "", "b", ""}));
  // The explicit lengths keep the zero byte, at which a plain literal would be cut off. Zero and
  // tab count as ordinary content of a line.
  EXPECT_EQ(linesOf(tree, std::string("x\0y\tz\r", 6)), Lines{std::string("x\0y\tz", 5)});
  LineReader missing;
  EXPECT_FALSE(missing.open(tree.path("missing")));
}

// Parts of at most three bytes, written as "text|" where a part ends its line.
std::string partsOf(const test::TempTree& tree, const std::string& content) {
  tree.file("text", content);
  LineReader reader;
  EXPECT_TRUE(reader.open(tree.path("text")));
  std::string parts;
  // The loop tests the optional and not the text, so an empty part that ends its line is still
  // counted and only nullopt stops the reading.
  while (const std::optional<LinePart> part = reader.readLinePart(3)) {
    parts += part->text + (part->lineEnds ? "|" : "+");
  }
  return parts;
}

// A part filled to three bytes is told as not ending its line, even at the end of the file: "ijk"
// gives "ijk+" and then an empty part "|", while the short "g" of "abcdefg" ends its line at once.
TEST(LineReader, PartsOfALineHoldAtMostTheirLengthAndEndWhereTheLineEnds) {
  test::TempTree tree;
  const struct {
    std::string content;
    std::string parts;
  } cases[] = {
      {"", ""},
      {"\n", "|"},
      {"ab\ncdefgh\r\nijk", "ab|cde+fgh+|ijk+|"},
      // A line end right after a full part, and one split from it, CR LF across the bound.
      {"abc\ndef\r\ng\r", "abc+|def+|g|"},
      {"abcdefg", "abc+def+g|"},
  };
  for (const auto& c : cases) EXPECT_EQ(partsOf(tree, c.content), c.parts) << c.content;
}

// A free but legal name gives OtherFailure, which keeps it apart from BadName. The length limit
// lies between 255 bytes, still legal, and 256.
TEST(FileSystem, ProbeTellsExistingFreeAndImpossibleNames) {
  test::TempTree tree;
  tree.file("da.opt");
  tree.dir("ordner");
  FileSystem files(tree.root());
  using Probe = FileSystem::OpenProbe;
  const struct {
    std::string name;
    Probe probe;
  } cases[] = {
      {"da.opt", Probe::Opened},
      {"frei.opt", Probe::OtherFailure},
      {"ordner", Probe::BadName},
      {"a*b", Probe::BadName},
      {"a?", Probe::BadName},
      {"ordner/x", Probe::BadName},
      {"", Probe::BadName},
      {".", Probe::BadName},
      {"..", Probe::BadName},
      {".opt", Probe::BadName},
      {".versteckt", Probe::BadName},
      {std::string("a\0b", 3), Probe::BadName},
      {std::string(255, 'n'), Probe::OtherFailure},
      {std::string(256, 'n'), Probe::BadName},
  };
  for (const auto& c : cases) EXPECT_EQ(files.probeOpen(c.name), c.probe) << c.name;
}

TEST(FileSystem, DrivesAreTheRootAndTheHome) {
  test::TempTree tree;
  tree.dir("home/work");
  // Copied into a string, since the text getenv points to may change with the setenv below.
  const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", tree.path("home").c_str(), 1);
  FileSystem files(tree.path("home/work"));
  EXPECT_EQ(files.driveLetters(), "CH");
  EXPECT_EQ(files.currentDrive(), 'H');
  EXPECT_EQ(files.driveRoot('H'), tree.path("home"));
  EXPECT_EQ(files.driveRoot('C'), "/");
  EXPECT_TRUE(files.setDrive('C'));
  EXPECT_EQ(files.currentDirectory(), "/");
  EXPECT_TRUE(files.setDrive('H'));
  // Coming back to H restores the directory left there, not the root of the drive.
  EXPECT_EQ(files.currentDirectory(), tree.path("home/work"));
  EXPECT_FALSE(files.setDrive('A'));
  EXPECT_TRUE(files.canList("."));
  EXPECT_FALSE(files.canList("fehlt"));

  ::setenv("HOME", "/", 1);
  // With the home at "/" both drives would name the same directory, so only C is offered.
  EXPECT_EQ(FileSystem(tree.root()).driveLetters(), "C");
  ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace pk
