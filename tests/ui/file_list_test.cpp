/*
 * Checks how names become the entries of the file dialog, how those are sorted, and how a
 * directory is collected into a list. An entry carries its real name and a text made of a kind
 * character and a twelve-character form; the text is the sort key, and displayForm derives the
 * visible cell from the entry. The first tests pin the forms, the next ones the order built on
 * them, and the last runs collectEntries on a real directory tree, where forms, order and pattern
 * matching come together.
 */
#include "ui/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/machine.h"
#include "tests/support/scripted_backend.h"
#include "tests/support/temp_tree.h"

namespace pk {
namespace {

// Eight places for the name, a dot and three for the extension. Files go to lower case,
// directories keep theirs. A part that is too long ends in a tilde, and the last dot splits:
// archive.tar.gz has the name part archive.tar, cut to archive~, and the extension gz.
TEST(FileList, TwelveCharacterForms) {
  const struct {
    const char* name;
    char kind;
    const char* form;
    const char* shown;
  } cases[] = {
      {"REPORT.TXT", kFileEntry, "report  .txt", "report   txt"},
      {"linse.opt", kFileEntry, "linse   .opt", "linse    opt"},
      {"DATA.OLD", kDirectoryEntry, "DATA    .OLD", "DATA     OLD"},
      {"SUB", kDirectoryEntry, "SUB         ", "SUB         "},
      {"..", kDirectoryEntry, "..          ", "..          "},
      {"abcdefgh.ijk", kFileEntry, "abcdefgh.ijk", "abcdefgh ijk"},
      {"test.", kFileEntry, "test    .   ", "test        "},
      {"sehr_langer_name.opt", kFileEntry, "sehr_la~.opt", "sehr_la~ opt"},
      {"Linse Nr1.OPT", kFileEntry, "linse n~.opt", "linse n~ opt"},
      {"a b.txt", kFileEntry, "a b     .txt", "a b      txt"},
      {"archive.tar.gz", kFileEntry, "archive~.gz ", "archive~ gz "},
      {"notes.markdown", kFileEntry, "notes   .ma~", "notes    ma~"},
      {"abcdefghij", kDirectoryEntry, "abcdefg~    ", "abcdefg~    "},
      {"Makefile", kFileEntry, "makefile    ", "makefile    "},
      {"bär.dat", kFileEntry, "b\x84r     .dat", "b\x84r      dat"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(twelveCharacterForm(c.name, c.kind), c.form) << c.name;
    const FileEntry entry = c.kind == kFileEntry ? fileEntry(c.name) : directoryEntry(c.name);
    // The kind character in front makes 13 characters in all, and sorting by this text groups the
    // kinds.
    EXPECT_EQ(entry.text, std::string(1, c.kind) + c.form) << c.name;
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(displayForm(entry), c.shown) << c.name;
  }
}

TEST(FileList, DriveEntries) {
  const FileEntry c = driveEntry('C');
  EXPECT_EQ(c.text, "\x0f-C-         ");
  EXPECT_EQ(c.name, "-C-");
  EXPECT_EQ(displayForm(c), "-C-         ");
}

// Alpha.Dat and alpha.dat share one form, so the real name decides and the capital comes first.
// The extension dat~ is cut to da~, which sorts behind dat because the tilde follows the letters.
TEST(FileList, SortPutsDrivesThenDirectoriesThenFilesEachByTheirForms) {
  std::vector<FileEntry> entries = {
      fileEntry("zeta.opt"), directoryEntry("SUB"),      fileEntry("alpha.dat"),
      driveEntry('H'),       directoryEntry(".."),       fileEntry("Alpha.Dat"),
      driveEntry('C'),       directoryEntry("DATA.OLD"), fileEntry("alpha.dat~"),
  };
  sortEntries(entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  const std::vector<std::string> expected = {
      "-C-", "-H-", "..", "DATA.OLD", "SUB", "Alpha.Dat", "alpha.dat", "alpha.dat~", "zeta.opt"};
  EXPECT_EQ(names, expected);
}

TEST(FileList, ShellSortOrdersLargeListsLikeAPlainSort) {
  // The fixed seed repeats the same lists in every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (const int count : {0, 1, 2, 3, 17, 191, 1000}) {
    std::vector<FileEntry> entries;
    for (int i = 0; i < count; ++i) {
      std::string name;
      // The limit is drawn anew on each pass and is at least 1, so names have 1 to 10 characters
      // and are never empty.
      for (int c = 0; c < 1 + static_cast<int>(random() % 10); ++c)
        name += "abcxyz._"[random() % 8];
      entries.push_back(random() % 3 == 0 ? directoryEntry(name) : fileEntry(name));
    }
    std::vector<FileEntry> expected = entries;
    std::sort(expected.begin(), expected.end(), [](const FileEntry& a, const FileEntry& b) {
      return a.text != b.text ? a.text < b.text : a.name < b.name;
    });
    sortEntries(entries);
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(entries[i].text, expected[i].text) << count << " at " << i;
      ASSERT_EQ(entries[i].name, expected[i].name) << count << " at " << i;
    }
  }
}

TEST(FileList, CollectEntriesListsDrivesDirectoriesAndMatchingFiles) {
  test::TempTree tree;
  tree.dir("work/SUB");
  tree.dir("work/DATA.OLD");
  tree.dir("work/.hidden_dir");
  tree.file("work/linse.opt");
  tree.file("work/Linse Nr1.OPT");
  tree.file("work/notes.txt");
  tree.file("work/.profile.opt");
  test::ScriptedBackend backend = test::ScriptedBackend::noKeys();
  Machine machine(backend, tree.path("work"), tree.path("printer.prn"));
  FileDialogState state;
  state.driveLetters = "CH";
  FileList list;
  // Seven entries: two drives, the parent, two directories and two files. The pattern ignores
  // case, and names that begin with a dot are left out although .profile.opt would match.
  ASSERT_EQ(collectEntries(machine, state, list, "*.opt"), 7);
  std::vector<std::string> names;
  for (const auto& e : list.entries) names.push_back(e.name);
  const std::vector<std::string> expected = {"-C-", "-H-",       "..",           "DATA.OLD",
                                             "SUB", "linse.opt", "Linse Nr1.OPT"};
  EXPECT_EQ(names, expected);

  state.writeMode = 1;
  // In write mode the files are missing, 7 - 2 = 5. The same list is passed again, so its old
  // entries have to be replaced, not added to.
  ASSERT_EQ(collectEntries(machine, state, list, "*.opt"), 5);
  EXPECT_EQ(list.entries.back().name, "SUB");
}

}  // namespace
}  // namespace pk
