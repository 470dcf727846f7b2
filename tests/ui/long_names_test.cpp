// Names that do not fit 8.3: numbered so that no two cells look alike, and the real name of
// the highlighted entry in the status line and in the viewer's header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "tests/support/selector_fixture.h"
#include "ui/file_list.h"
#include "ui/file_selector.h"

namespace pk {
namespace {

using test::paintedWith;
using test::rowOf;
using test::textAt;

class LongNames : public test::SelectorTest {
 protected:
  // The 12-character texts of a directory's listing (no drives), as UTF-8.
  std::vector<std::string> listing(const std::string& directory, const std::string& pattern) {
    std::vector<std::string> shown;
    run("", directory, [&](Machine& machine) {
      FileDialogState state;
      FileList list;
      collectEntries(machine, state, list, pattern);
      for (const FileEntry& entry : list.entries)
        shown.push_back(cp437ToUtf8(entry.text.substr(1)));
    });
    return shown;
  }
};

std::string statusLine(const std::string& realName) {
  return " F2: Extension    F3: View    " + realName + std::string(36 - realName.size(), ' ') +
         "    Esc: Exit ";
}

TEST_F(LongNames, FiveMeasurementsAreNumberedInListingOrderAndNamedWhenHighlighted) {
  for (const char* name :
       {"messung_03.opt", "messung_01.opt", "messung_05.opt", "messung_02.opt", "messung_04.opt"}) {
    tree.file("home/work/" + std::string(name));
  }
  auto session = select(
      "screen grid\nkey down\nscreen first\nkey down\nscreen second\n"
      "key down down down\nkey enter\n",
      "*.opt");
  EXPECT_EQ(result, "messung_05.opt");  // the real name is what is returned
  // -C- -H- .. and five files: two rows, filled column by column.
  const TextScreen& grid = shot(*session, "grid");
  const struct {
    int col, row;
    const char* shown;
  } cells[] = {{15, 5, "messun~1 opt"},
               {28, 4, "messun~2 opt"},
               {28, 5, "messun~3 opt"},
               {41, 4, "messun~4 opt"},
               {41, 5, "messun~5 opt"}};
  for (const auto& c : cells) EXPECT_EQ(textAt(grid, c.col, c.row, 12), c.shown);
  // ".." needs no second spelling: the status line is as always.
  EXPECT_EQ(rowOf(grid, 25), " F2: Extension    F3: View" + std::string(44, ' ') + "Esc: Exit ");
  const TextScreen& first = shot(*session, "first");
  EXPECT_EQ(rowOf(first, 25), statusLine("messung_01.opt"));
  EXPECT_TRUE(paintedWith(first, 1, 25, 80, 0x3F));
  EXPECT_EQ(rowOf(shot(*session, "second"), 25), statusLine("messung_02.opt"));
}

// The viewer covers the whole screen; back from it, the status line names the entry again.
TEST_F(LongNames, TheStatusLineNamesTheEntryAgainAfterTheViewer) {
  tree.file("home/work/messung_lang_zwei.opt", "eine Zeile\n");
  auto session = select(
      "key down\nscreen before\nkey f3\nexpect Quit\nkey esc\nscreen after\n"
      "key esc\n",
      "*.opt");
  EXPECT_EQ(rowOf(shot(*session, "before"), 25), statusLine("messung_lang_zwei.opt"));
  EXPECT_EQ(rowOf(shot(*session, "after"), 25), statusLine("messung_lang_zwei.opt"));
  EXPECT_TRUE(paintedWith(shot(*session, "after"), 1, 25, 80, 0x3F));
}

TEST_F(LongNames, NumbersMakeEveryCellDistinct) {
  const struct {
    std::vector<const char*> files;
    std::vector<const char*> directories;
    std::vector<std::string> shown;  // the listing after the drives
  } cases[] = {
      // A real short name that looks like a numbered one keeps its form; the long name
      // takes the next number.
      {{"messun~1.opt", "messung_01.opt"}, {}, {"..          ", "messun~1.opt", "messun~2.opt"}},
      // Each stem counts for itself; the extension keeps its first three characters.
      // Dots and blanks leave the name part.
      {{"beta_lange_reihe.opt", "alpha_lange_reihe.opt", "alpha_kurz.opt", "notes.markdown",
        "archive.tar.gz", "a b.txt"},
       {},
       {"..          ", "ab~1    .txt", "alpha_~1.opt", "alpha_~2.opt", "archiv~1.gz ",
        "beta_l~1.opt", "notes~1 .mar"}},
      // Directories keep their letter case.
      {{},
       {"Messungen 2024", "Messungen_2025", "SUB"},
       {"..          ", "Messun~1    ", "Messun~2    ", "SUB         "}},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string directory = "home/case" + std::to_string(++number);
    tree.dir(directory);
    for (const char* f : c.files) tree.file(directory + "/" + f);
    for (const char* d : c.directories) tree.dir(directory + "/" + d);
    const std::vector<std::string> shown = listing(directory, "*.*");
    EXPECT_EQ(shown, c.shown) << directory;
  }
}

TEST_F(LongNames, TenAndMoreTakeARoomOfTheName) {
  for (int i = 1; i <= 12; ++i) {
    tree.file("home/work/messreihe_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dat");
  }
  std::vector<std::string> expected = {"..          "};
  for (int i = 1; i <= 9; ++i) expected.push_back("messre~" + std::to_string(i) + ".dat");
  for (int i = 10; i <= 12; ++i) expected.push_back("messr~" + std::to_string(i) + ".dat");
  const std::vector<std::string> shown = listing("home/work", "*.dat");
  EXPECT_EQ(shown, expected);
}

TEST_F(LongNames, StatusLineNamesWhatTheCellCannotSpell) {
  const std::string veryLong = "eine_sehr_lange_messreihe_vom_fruehjahr_2024.txt";
  tree.file("home/work/REPORT.TXT");
  tree.file("home/work/" + veryLong);
  tree.file("home/work/plain.txt");
  tree.file("home/work/a b.txt");
  // After -C- -H- ..: ab~1 ("a b.txt"), eine_s~1, plain, report.
  auto session = select(
      "key down\nscreen blank\nkey down\nscreen long\nkey down\nscreen plain\n"
      "key down\nscreen upper\nkey esc\n",
      "*.txt");
  EXPECT_EQ(rowOf(shot(*session, "blank"), 25), statusLine("a b.txt"));
  // Too long for the 36 cells: its start and its end around a "~".
  const std::string shortened =
      veryLong.substr(0, 17) + "~" + veryLong.substr(veryLong.size() - 18);
  EXPECT_EQ(rowOf(shot(*session, "long"), 25), statusLine(shortened));
  EXPECT_EQ(rowOf(shot(*session, "plain"), 25), statusLine(""));
  EXPECT_EQ(rowOf(shot(*session, "upper"), 25), statusLine("REPORT.TXT"));
}

TEST_F(LongNames, ViewerHeaderShowsTheRealName) {
  const std::string veryLong = "eine_sehr_lange_messreihe_vom_fruehjahr_2024.txt";
  tree.file("home/work/messung_01.txt", "Zeile\n");
  tree.file("home/work/" + veryLong, "Zeile\n");
  // After -C- -H- ..: eine_s~1, messun~1.
  auto session = select(
      "key down\nkey f3\nscreen long\nkey esc\nkey down\nkey f3\nscreen short\nkey esc\nkey esc\n",
      "*.txt");
  const std::string header = " messung_01.txt    Länge:  6 Bytes    Quit: Esc    ↓  PgDn  PgUp";
  EXPECT_EQ(rowOf(shot(*session, "short"), 1).substr(0, header.size()), header);
  // The header ends before the percentage, so a long name keeps its start and end.
  const std::string longRow = rowOf(shot(*session, "long"), 1);
  const std::string rest = "    Länge:  6 Bytes    Quit: Esc    ↓  PgDn  PgUp";
  const std::string name = veryLong.substr(0, 10) + "~" + veryLong.substr(veryLong.size() - 10);
  EXPECT_EQ(longRow.substr(0, 1 + name.size() + rest.size()), " " + name + rest);
  EXPECT_EQ(textAt(shot(*session, "long"), 72, 1, 6), " 100 %");
}

}  // namespace
}  // namespace pk
