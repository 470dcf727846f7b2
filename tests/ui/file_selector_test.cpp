// The file selector driven by key scripts in a directory tree made for each test.
#include "ui/file_selector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/cp437.h"
#include "tests/support/selector_fixture.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

using test::gridText;
using test::paintedWith;
using test::rowOf;
using test::sameCells;
using test::textAt;

// GoogleTest builds a new fixture for each test, so tree and result start afresh there, while
// several runs inside one test share the same tree.
class FileSelector : public test::SelectorTest {};

// Six cells of 12 columns with their borders take 1 + 6 * 13 = 79 columns. Column 80 stays outside
// the grid and holds the scroll arrows.
const std::string kTop =
    "┌────────────┬────────────┬────────────┬────────────┬────────────┬────────────┐ ";
const std::string kBottom =
    "└────────────┴────────────┴────────────┴────────────┴────────────┴────────────┘ ";

// The shade character takes several bytes in UTF-8, so the row is joined from strings instead of
// being filled with one char.
std::string desktopRow() {
  std::string row;
  for (int i = 0; i < 80; ++i) row += "░";
  return row;
}

// The row expected for a heading, with one blank on each side of the text. For 20 characters the
// heading is 22 wide and starts at column (80 - 22) / 2 = 29, with 28 blanks before and 30 after
// it. The sum counts bytes and needs a text of at most 76 ASCII characters, since column - 1 is
// unsigned and must not go below zero.
std::string centred(const std::string& text) {
  const std::string h = " " + text + " ";
  const size_t column = (80 - h.size()) / 2;
  return std::string(column - 1, ' ') + h + std::string(80 - (column - 1) - h.size(), ' ');
}

// Two drives, the parent and four matching files make seven entries, which need two rows of six
// cells. Entry 3 therefore tops the second column, and the bottom border follows on row 6.
TEST_F(FileSelector, SevenEntriesFillTwoRowsColumnByColumn) {
  for (const char* name : {"a.opt", "b.opt", "c.opt", "d.opt", "skip.txt"})
    tree.file("home/work/" + std::string(name));
  // The script visits the edges of the grid: left from the second entry has no column to go to and
  // lands on the first entry, and pgdn goes to the last one, which Enter then returns.
  auto session = select(
      "screen start\n"
      "key home\nkey right\nscreen right\n"
      "key left\nkey down\nkey left\nscreen clamped\n"
      "type x\nkey f5\n"
      "key pgdn\nscreen last\nkey enter\n",
      "*.opt");
  EXPECT_EQ(result, "d.opt");

  const TextScreen& start = shot(*session, "start");
  EXPECT_EQ(rowOf(start, 2), centred(tree.path("home/work")));
  EXPECT_TRUE(paintedWith(start, 1, 2, 80, 0x3F));
  EXPECT_EQ(rowOf(start, 3), kTop);
  EXPECT_EQ(rowOf(start, 4).substr(0, 3), "│");
  EXPECT_EQ(rowOf(start, 6), kBottom);
  EXPECT_TRUE(paintedWith(start, 1, 3, 80, 0x1F));
  EXPECT_TRUE(paintedWith(start, 1, 6, 80, 0x1F));
  for (int row = 7; row <= 24; ++row) {
    EXPECT_EQ(rowOf(start, row), desktopRow()) << row;
    EXPECT_TRUE(paintedWith(start, 1, row, 80, 0x7F)) << row;
  }
  const struct {
    int col, row;
    const char* shown;
  } cells[] = {{2, 4, "-C-         "},  {2, 5, "-H-         "},  {15, 4, "..          "},
               {15, 5, "a        opt"}, {28, 4, "b        opt"}, {28, 5, "c        opt"},
               {41, 4, "d        opt"}, {41, 5, "            "}};
  // Cells start every 13 columns from column 2. The eighth place has no entry and must still be
  // painted as an empty cell.
  for (const auto& c : cells) EXPECT_EQ(textAt(start, c.col, c.row, 12), c.shown) << c.shown;
  EXPECT_EQ(textAt(start, 1, 5, 1), "│");
  // 26 characters of key help on the left, 44 blanks, 9 for the exit key and one blank at the edge
  // fill the 80 columns.
  EXPECT_EQ(rowOf(start, 25), " F2: Extension    F3: View" + std::string(44, ' ') + "Esc: Exit" +
                                  std::string(1, ' '));
  EXPECT_TRUE(paintedWith(start, 1, 25, 80, 0x3F));
  // The first entry after the drives is highlighted.
  EXPECT_TRUE(paintedWith(start, 15, 4, 12, 0x30));
  EXPECT_TRUE(paintedWith(start, 2, 4, 12, 0x1F));

  // One step right moves by a whole column of two rows, from entry 1 to entry 3.
  const TextScreen& right = shot(*session, "right");
  EXPECT_TRUE(paintedWith(right, 15, 4, 12, 0x30));
  EXPECT_TRUE(paintedWith(right, 2, 4, 12, 0x1F));
  // Left from entry 2 ends on entry 1, not on the same row, and the cell just left goes back to
  // the normal colours.
  const TextScreen& clamped = shot(*session, "clamped");
  EXPECT_TRUE(paintedWith(clamped, 2, 4, 12, 0x30));
  EXPECT_TRUE(paintedWith(clamped, 2, 5, 12, 0x1F));
  const TextScreen& last = shot(*session, "last");
  EXPECT_TRUE(paintedWith(last, 41, 4, 12, 0x30));
  EXPECT_TRUE(paintedWith(last, 2, 4, 12, 0x1F));
  // An ordinary key and an extended key without a meaning both beep.
  EXPECT_EQ(session->backend.bells().size(), 2u);
}

// A pattern typed into the extension box holds only for the directory it was typed in. Going down
// into sub again brings back the caller's *.opt, so the listing has to match the first one cell
// for cell.
TEST_F(FileSelector, DotDotAndBackShowsTheFirstListingWithTheCallersPattern) {
  tree.dir("home/work/sub");
  tree.file("home/work/sub/a.opt");
  tree.file("home/work/sub/b.txt");
  tree.file("home/work/c.txt");
  // The parent entry is highlighted at the start, so a plain Enter goes up. With all entries in a
  // single row, down moves to the next cell on the right, which is sub.
  auto session = select(
      "screen first\n"
      "key enter\nscreen parent\n"
      "key f2\ntype *.txt\nkey enter\nscreen txt\n"
      "key down\nkey enter\nscreen again\nkey esc\n",
      "*.opt", "home/work/sub");
  EXPECT_EQ(result, kEscape);
  const TextScreen& parent = shot(*session, "parent");
  EXPECT_EQ(rowOf(parent, 2), centred(tree.path("home/work")));
  // The fourth entry in a single row starts at column 2 + 3 * 13 = 41.
  EXPECT_EQ(textAt(parent, 41, 4, 12), "sub         ");
  EXPECT_NE(gridText(shot(*session, "txt")).find("c        txt"), std::string::npos);
  EXPECT_TRUE(sameCells(shot(*session, "first"), shot(*session, "again")));
  EXPECT_NE(gridText(shot(*session, "again")).find("a        opt"), std::string::npos);
  EXPECT_EQ(gridText(shot(*session, "again")).find("b        txt"), std::string::npos);
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), tree.path("home/work/sub"));
}

TEST_F(FileSelector, ExtensionBoxChangesTheListedFiles) {
  for (const char* name : {"a.txt", "B.TXT", "txt", "txt.doc", "c.opt"})
    tree.file("home/work/" + std::string(name));
  // A pattern with a wildcard matches regardless of case. TXT without a dot is taken as a name
  // with any extension, so it finds txt and txt.doc but not a.txt. An empty field keeps the
  // caller's pattern.
  const struct {
    const char* typed;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  } cases[] = {
      {"type *.TXT\n",
       {"a        txt", "b        txt"},
       {"c        opt", "txt      doc", "txt       "}},
      {"type TXT\n", {"txt         ", "txt      doc"}, {"a        txt", "c        opt"}},
      {"", {"c        opt"}, {"a        txt", "txt      doc"}},
  };
  for (const auto& c : cases) {
    auto session =
        select(std::string("key f2\n") + c.typed + "key enter\nscreen after\nkey esc\n", "*.opt");
    // The hidden texts matter as much as the shown ones: without them a listing that ignored the
    // pattern would pass.
    const std::string grid = gridText(shot(*session, "after"));
    for (const char* s : c.shown) EXPECT_NE(grid.find(s), std::string::npos) << c.typed << s;
    for (const char* s : c.hidden) EXPECT_EQ(grid.find(s), std::string::npos) << c.typed << s;
  }
}

// The first Escape only empties the typed ab, the second closes the box, and the last one leaves
// the selector after the final picture.
TEST_F(FileSelector, ExtensionBoxLayoutAndEscapeLeaveTheScreenAsItWas) {
  tree.file("home/work/c.opt");
  auto session = select(
      "screen before\nkey f2\nscreen box\ntype ab\nkey esc\nkey esc\nscreen after\nkey esc\n",
      "opt");
  const TextScreen& box = shot(*session, "box");
  // The box covers columns 26 to 52 and rows 15 to 20. Its shadow takes columns 53 and 54 and, on
  // row 21, the 27 cells from column 28.
  EXPECT_EQ(textAt(box, 26, 15, 27), "╔═════════════════════════╗");
  EXPECT_EQ(textAt(box, 28, 16, 20), "z.B. *.exe ,  a*.??b");
  // The caller passed opt alone; the box shows it as the full pattern *.opt.
  EXPECT_EQ(textAt(box, 28, 17, 15), "Standard: *.opt");
  EXPECT_EQ(textAt(box, 36, 18, 7), "<Enter>");
  EXPECT_EQ(textAt(box, 28, 19, 9), "Kennung: ");
  EXPECT_TRUE(paintedWith(box, 28, 19, 9, 0x07 << 4));
  EXPECT_TRUE(paintedWith(box, 26, 16, 27, 0x70));
  EXPECT_TRUE(paintedWith(box, 53, 16, 2, 0x08));
  EXPECT_TRUE(paintedWith(box, 28, 21, 27, 0x08));
  EXPECT_TRUE(box.cursorVisible());
  EXPECT_EQ(box.cursorRow(), 19);
  // The label takes nine columns from 28, so typing starts at 37.
  EXPECT_EQ(box.cursorCol(), 37);
  // Opening and cancelling the box must leave no trace, in its shadow as well as in its own cells.
  EXPECT_TRUE(sameCells(shot(*session, "before"), shot(*session, "after")));
  EXPECT_FALSE(shot(*session, "after").cursorVisible());
}

// This field differs from the editor of the input box. It returns by itself when full, without
// Enter, turns capitals into small letters, and drops characters it does not accept. Escape
// empties a field with text and is returned only from an empty one.
TEST_F(FileSelector, NameFieldTakesTwelveCharactersAndClearsOnEscape) {
  const struct {
    const char* script;
    std::string read;
  } cases[] = {
      {"type abcdefghijklm\n", "abcdefghijkl"},
      {"type ABC.Txt\nkey enter\n", "abc.txt"},
      {"type ab<ä-+c\nkey up f1\nkey enter\n", "abc"},
      {"type abc\nkey esc\ntype de\nkey enter\n", "de"},
      {"key esc\n", kEscape},
      {"type ab\nkey f2\n", "++"},
      {"key enter\n", ""},
  };
  // F2 gives up what was typed and returns the mark ++ in its place, so a caller can tell it from
  // Enter on an empty field, which returns nothing.
  for (const auto& c : cases) {
    auto session = run(c.script, "home/work", [&](Machine& machine) {
      machine.text().setCursor(10, 5);
      result = readNameField(machine);
    });
    EXPECT_EQ(result, c.read) << c.script;
    // The cursor has to be hidden again on each way out, be it Enter, Escape, F2 or a full field.
    EXPECT_FALSE(session->machine.text().cursorVisible());
  }
}

// The dot is only missing from the cell. Entering the directory has to use the real name DATA.OLD,
// and its capitals show that directories are not put in lower case.
TEST_F(FileSelector, DirectoryWithExtensionIsShownSplitAndEntered) {
  tree.dir("home/work/DATA.OLD");
  tree.file("home/work/DATA.OLD/inner.opt");
  auto session = select("screen outside\nkey down\nkey enter\nscreen inside\nkey esc\n", "*.opt");
  EXPECT_EQ(textAt(shot(*session, "outside"), 41, 4, 12), "DATA     OLD");
  const TextScreen& inside = shot(*session, "inside");
  EXPECT_EQ(rowOf(inside, 2), centred(tree.path("home/work/DATA.OLD")));
  EXPECT_NE(gridText(inside).find("inner    opt"), std::string::npos);
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), tree.path("home/work/DATA.OLD"));
}

TEST_F(FileSelector, LongAndMixedCaseNamesAreReturnedAsTheyAre) {
  tree.file("home/work/Linse Nr1.OPT");
  tree.file("home/work/sehr_langer_name.opt");
  const struct {
    const char* keys;
    const char* chosen;
  } cases[] = {{"key down\nkey enter\n", "Linse Nr1.OPT"},
               {"key down down\nkey enter\n", "sehr_langer_name.opt"}};
  for (const auto& c : cases) {
    auto session = select(std::string("screen grid\n") + c.keys, "*.opt");
    // The choice comes back under its name on disk, with its blank, capitals and full length,
    // since the shortened cell text could not open the file.
    EXPECT_EQ(result, c.chosen);
    EXPECT_EQ(textAt(shot(*session, "grid"), 41, 4, 12), "linsen~1 opt");
    EXPECT_EQ(textAt(shot(*session, "grid"), 54, 4, 12), "sehr_l~1 opt");
  }
}

// Each file is reached by its own key sequence, so the column and row arithmetic of the selector
// is tried at every file position of the grid.
TEST_F(FileSelector, ThreeHundredFilesScrollAndEveryOneCanBeChosen) {
  char name[32];
  for (int i = 1; i <= 300; ++i) {
    std::snprintf(name, sizeof name, "home/work/f%03d.dat", i);
    tree.file(name);
  }
  // 2 drives, "..", 300 files: 303 entries in 51 rows; file i is entry i + 3.
  constexpr int kRows = 51;
  std::string script;
  for (int i = 1; i <= 300; ++i) {
    // Counted from entry 1, (k - 1) / 51 is the number of columns to the right and the remainder
    // the steps down. For i = 300, k is 303: 302 / 51 gives five columns and 47 steps down.
    const int k = i + 3;
    // The highlight starts behind the drives, so home is needed before the steps can be counted
    // from entry 1.
    script += "key home\n";
    for (int r = 0; r < (k - 1) / kRows; ++r) script += "key right\n";
    for (int d = 0; d < (k - 1) % kRows; ++d) script += "key down\n";
    script += "key enter\n";
  }
  std::vector<std::string> chosen;
  // All 300 choices happen in one run, each call taking its keys from the script where the one
  // before stopped. A call that used one key too many or too few would shift those after it.
  run(script, "home/work", [&](Machine& machine) {
    for (int i = 1; i <= 300; ++i) chosen.push_back(selectFile(machine, "*.dat"));
  });
  // Stops the test if a call is missing, because the loop below indexes all 300 results.
  ASSERT_EQ(chosen.size(), 300u);
  for (int i = 1; i <= 300; ++i) {
    std::snprintf(name, sizeof name, "f%03d.dat", i);
    EXPECT_EQ(chosen[i - 1], name);
  }

  auto session = select("key end\nscreen end\nkey home\nscreen top\nkey esc\n", "*.dat");
  const TextScreen& end = shot(*session, "end");
  // Grid rows 28 to 47 are on screen; the last entry sits in column 6 on the last screen row.
  EXPECT_EQ(rowOf(end, 24), kBottom);
  // These grid rows count from zero: row 28 of the first column is entry 29, and 29 - 3 makes it
  // file 26.
  EXPECT_EQ(textAt(end, 2, 4, 12), "f026     dat");
  EXPECT_EQ(textAt(end, 67, 23, 12), "f300     dat");
  EXPECT_TRUE(paintedWith(end, 67, 23, 12, 0x30));
  EXPECT_EQ(textAt(end, 80, 4, 1), "↑");
  // The last column is shorter than the others. Three grid rows, 48 to 50, still lie below the
  // window, so the lower arrow stays although the last entry is highlighted.
  EXPECT_EQ(textAt(end, 80, 23, 1), "↓");
  const TextScreen& home = shot(*session, "top");
  EXPECT_EQ(textAt(home, 2, 4, 12), "-C-         ");
  EXPECT_TRUE(paintedWith(home, 2, 4, 12, 0x30));
  // At the top nothing lies above, and the arrow's place must be blank.
  EXPECT_EQ(textAt(home, 80, 4, 1), " ");
  EXPECT_EQ(textAt(home, 80, 23, 1), "↓");
  EXPECT_EQ(rowOf(home, 24).substr(0, 3), "└");
}

// The window scrolls no further than the highlight requires. Moving up inside it changes nothing
// until the highlight passes the first visible row, and moving down from the foot of one column to
// the head of the next brings the window back to the top.
TEST_F(FileSelector, ScrolledListFollowsTheHighlightWithEveryKey) {
  char name[32];
  for (int i = 1; i <= 130; ++i) {
    std::snprintf(name, sizeof name, "home/work/f%03d.dat", i);
    tree.file(name);
  }
  // 2 drives, "..", 130 files: 133 entries in 23 rows, 20 of them on screen; file i is
  // entry i + 3. "down20" puts the highlight on the last grid row of column 1 (entry 23),
  // so the window shows grid rows 4 to 23.
  const std::string down20 = "key" + [] {
    std::string keys;
    for (int i = 0; i < 20; ++i) keys += " down";
    return keys;
  }() + "\n";
  // Some positions worked out: right from entry 23 adds 23 rows and gives entry 46, file 43. Five
  // steps right would reach 138 and stop at the last entry, 133. That is grid row 18 of column 6,
  // shown on screen row 4 + 18 - 4 = 18 when the window starts at row 4, and on row 21 when it
  // starts at row 1.
  const struct {
    std::string keys;
    const char* highlighted;  // the entry's cell, and where it stands on screen
    int col, row;
    const char* topLeft;  // the cell at column 2, row 4: the window's first grid row
    bool above, below;    // the arrows in column 80
  } cases[] = {
      {"key down down down down down down down down down down down down down down down down "
       "down down\n",
       "f018     dat", 2, 23, "-H-         ", true, true},
      {down20, "f020     dat", 2, 23, "f001     dat", true, false},
      {down20 + "key up up up up up up up up up up up up up up up up up up up\n", "f001     dat", 2,
       4, "f001     dat", true, false},
      {down20 + "key up up up up up up up up up up up up up up up up up up up up\n", "..          ",
       2, 4, "..          ", true, true},
      {down20 + "key down\n", "f021     dat", 15, 4, "-C-         ", false, true},
      {down20 + "key right\n", "f043     dat", 15, 23, "f001     dat", true, false},
      {down20 + "key right right right right right\n", "f130     dat", 67, 18, "f001     dat", true,
       false},
      {down20 + "key left\n", "-C-         ", 2, 4, "-C-         ", false, true},
      {down20 + "key home\n", "-C-         ", 2, 4, "-C-         ", false, true},
      {down20 + "key pgup\n", "-C-         ", 2, 4, "-C-         ", false, true},
      {down20 + "key pgdn\n", "f130     dat", 67, 18, "f001     dat", true, false},
      {"key end\n", "f130     dat", 67, 21, "-C-         ", false, true},
      {down20 + "key end up up up up up up up up up up up up up up up\n", "f115     dat", 67, 4,
       "..          ", true, true},
  };
  for (const auto& c : cases) {
    // File cells here begin with f. Enter on a drive or on the parent would change the directory
    // instead of returning, so those cases end with Escape.
    const bool onFile = c.highlighted[0] == 'f';
    auto session =
        select(c.keys + "screen moved\n" + (onFile ? "key enter\n" : "key esc\n"), "*.dat");
    const TextScreen& moved = shot(*session, "moved");
    EXPECT_EQ(textAt(moved, c.col, c.row, 12), c.highlighted) << c.keys;
    EXPECT_TRUE(paintedWith(moved, c.col, c.row, 12, 0x30)) << c.keys;
    // Only the highlighted cell keeps the highlight when the window moves.
    int highlightedCells = 0;
    for (int row = 4; row <= 23; ++row) {
      // Counts the highlight colour over the whole window. One cell is 12 columns wide, so a
      // second cell left highlighted after scrolling would give 24.
      for (int col = 1; col <= 80; ++col) highlightedCells += moved.attrAt(col, row) == 0x30;
    }
    EXPECT_EQ(highlightedCells, 12) << c.keys;
    EXPECT_EQ(textAt(moved, 2, 4, 12), c.topLeft) << c.keys;
    EXPECT_EQ(textAt(moved, 80, 4, 1), c.above ? "↑" : " ") << c.keys;
    EXPECT_EQ(textAt(moved, 80, 23, 1), c.below ? "↓" : " ") << c.keys;
    EXPECT_EQ(rowOf(moved, 24), kBottom) << c.keys;
    // Enter takes the file under the highlight.
    if (onFile) {
      // The first four characters of the cell are the name, as in f018, and the extension is put
      // back with its dot.
      EXPECT_EQ(result, std::string(c.highlighted, 4) + ".dat") << c.keys;
    }
  }
}

// Escape cancels the choice but not the move: Enter on the parent entry went up from sub, and the
// machine stays there.
TEST_F(FileSelector, EscapeKeepsTheDirectoryNavigatedTo) {
  tree.dir("home/work/sub");
  auto session = select("key enter\nkey esc\n", "*.*", "home/work/sub");
  EXPECT_EQ(result, kEscape);
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), tree.path("home/work"));
  // The caller's screen is back and the print colours are light grey on black.
  EXPECT_EQ(session->machine.text().printAttribute(), 0x07);
  // The path heading stood on this row while the selector was open, so blanks show that the
  // caller's empty screen came back.
  EXPECT_EQ(rowOf(session->machine.text(), 2), std::string(80, ' '));
}

// The selector goes from H to C and back. H is entered again at home/work, where it was left, and
// not at its top. The second home key makes the steps to the drive entry independent of where the
// new listing puts the highlight.
TEST_F(FileSelector, DriveEntriesSwitchBetweenRootAndHome) {
  auto session =
      select("key home\nkey enter\nscreen root\nkey home\nkey down\nkey enter\nkey esc\n", "*.*");
  // Drive C is where the machine started, outside the home directory.
  EXPECT_EQ(rowOf(shot(*session, "root"), 2), centred(tree.root()));
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), tree.path("home/work"));
}

// Enter tries the directory again and gets the same box, as it is still gone; Escape falls back to
// the start drive. The last Escape in the script then leaves the selector.
TEST_F(FileSelector, UnreadableDirectoryIsADriveNotReady) {
  tree.dir("home/work/gone");
  auto session = run("screen box\nkey enter\nscreen again\nkey esc\nscreen fallback\nkey esc\n",
                     "home/work/gone", [&](Machine& machine) {
                       // Removed only once the machine is running there, so that the selector
                       // opens on a current directory that no longer exists.
                       std::filesystem::remove(tree.path("home/work/gone"));
                       result = selectFile(machine, "*.*");
                     });
  EXPECT_EQ(result, kEscape);
  for (const char* name : {"box", "again"}) {
    const TextScreen& box = shot(*session, name);
    EXPECT_EQ(textAt(box, 22, 16, 22), "Laufwerk nicht bereit!");
    EXPECT_EQ(textAt(box, 22, 17, 36), "Diskette einlegen und Taste drücken.");
    EXPECT_EQ(textAt(box, 22, 19, 35), "<Esc> - Zurück zum Ausgangslaufwerk");
    // The message is yellow on red, 40 columns wide from column 20.
    EXPECT_TRUE(paintedWith(box, 20, 15, 40, 0x4E));
  }
  // The start drive H has no readable current directory left, so its top is taken.
  EXPECT_EQ(rowOf(shot(*session, "fallback"), 2), centred(tree.path("home")));
  // The fallback also moves the machine itself, not just the listing, so later file access starts
  // from an existing directory.
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), tree.path("home"));
}

}  // namespace
}  // namespace pk
