// The file viewer, opened with F3 in the file selector.
#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "tests/support/selector_fixture.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

namespace pk {
namespace {

using test::paintedWith;
using test::rowOf;
using test::sameCells;
using test::textAt;

// Opens the file viewer through key scripts and compares screen snapshots with rows built by
// header, padded and line. The view method writes one file, opens it from the selector and adds
// the closing steps, so a test's own keys must end with the Esc that leaves the viewer. Two tests
// call viewFile directly, for a file of length 0 with content and for a missing one. Expected rows
// are UTF-8, while columns and widths count screen cells.
class FileViewer : public test::SelectorTest {
 protected:
  // The selector on *.txt with the only file highlighted (entry 4, after the drives and
  // ".."), F3, then the script's keys.
  std::unique_ptr<ScriptRun> view(const std::string& name, const std::string& content,
                                  const std::string& keys) {
    tree.file("home/work/" + name, content);
    return select("key down\nscreen grid\nkey f3\n" + keys + "screen back\nkey esc\n", "*.txt");
  }
};

// The name may have at most 12 characters; beyond that the unsigned subtraction wraps and the
// string constructor throws. For size 270 the result fills 64 cells, short of the percentage at
// column 72.
std::string header(const std::string& name, int size) {
  std::string h = " " + name + std::string(12 - name.size(), ' ') +
                  "    Länge:  " + std::to_string(size) + " Bytes    Quit: Esc    ↓  PgDn  PgUp";
  return h;
}

// Counts bytes, so the text must be ASCII and at most 80 long to give exactly one row.
std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

std::string line(int n) {
  return "Zeile " + std::string(n < 10 ? "0" : "") + std::to_string(n);
}

TEST_F(FileViewer, ThirtyLinesPageScrollAndStartAgain) {
  std::string content;
  for (int n = 1; n <= 30; ++n) content += line(n) + "\n";
  auto session = view("lines.txt", content,
                      "screen page\ntype x\nkey up\nscreen unchanged\n"
                      "key down\nscreen scrolled\nkey pgdn\nscreen end\n"
                      "key pgup\nscreen restart\nkey esc\n");
  const TextScreen& page = shot(*session, "page");
  // 25 segments counted, 10 bytes each, of 270 bytes: 92.6 gives 93.
  EXPECT_EQ(rowOf(page, 1).substr(0, header("lines.txt", 270).size()), header("lines.txt", 270));
  EXPECT_EQ(textAt(page, 72, 1, 5), " 93 %");
  EXPECT_TRUE(paintedWith(page, 1, 1, 80, 0x3F));
  for (int n = 1; n <= 24; ++n) {
    EXPECT_EQ(rowOf(page, n + 1), padded(line(n))) << n;
    EXPECT_TRUE(paintedWith(page, 1, n + 1, 8, 0x1F)) << n;
  }
  EXPECT_EQ(page.attrAt(40, 10) >> 4, kBlue);
  EXPECT_TRUE(sameCells(page, shot(*session, "unchanged")));

  const TextScreen& scrolled = shot(*session, "scrolled");
  EXPECT_EQ(rowOf(scrolled, 2), padded(line(2)));
  EXPECT_EQ(rowOf(scrolled, 24), padded(line(24)));
  EXPECT_EQ(rowOf(scrolled, 25), padded(line(25)));
  // One segment more than before: 26 times 10 is 260 of 270 bytes, 96.3 and so 96.
  EXPECT_EQ(textAt(scrolled, 72, 1, 5), " 96 %");

  const TextScreen& end = shot(*session, "end");
  for (int n = 26; n <= 30; ++n) EXPECT_EQ(rowOf(end, n - 24), padded(line(n))) << n;
  EXPECT_EQ(rowOf(end, 7), std::string(80, ' '));
  // 30 segments of 10 bytes would be 300 of 270, yet the share stops at 100.
  EXPECT_EQ(textAt(end, 72, 1, 6), " 100 %");

  const TextScreen& restart = shot(*session, "restart");
  EXPECT_EQ(rowOf(restart, 2), padded(line(1)));
  EXPECT_EQ(rowOf(restart, 25), padded(line(24)));
  EXPECT_EQ(textAt(restart, 72, 1, 5), " 93 %");

  // Leaving the viewer brings the selector back as it was.
  EXPECT_TRUE(sameCells(shot(*session, "grid"), shot(*session, "back")));
}

TEST_F(FileViewer, LongLineIsShownInRowsOfEighty) {
  std::string longLine;
  for (int i = 0; i < 200; ++i) longLine += static_cast<char>('a' + i % 26);
  auto session = view("lang.txt", longLine + "\r\nende\r\n", "screen page\nkey esc\n");
  const TextScreen& page = shot(*session, "page");
  EXPECT_EQ(rowOf(page, 2), longLine.substr(0, 80));
  EXPECT_EQ(rowOf(page, 3), longLine.substr(80, 80));
  EXPECT_EQ(rowOf(page, 4), padded(longLine.substr(160)));
  EXPECT_EQ(rowOf(page, 5), padded("ende"));
  EXPECT_EQ(rowOf(page, 6), std::string(80, ' '));
  EXPECT_EQ(textAt(page, 72, 1, 6), " 100 %");
  // 200 and 4 characters plus two line ends of 2 bytes make 208.
  EXPECT_EQ(rowOf(page, 1).substr(0, header("lang.txt", 208).size()), header("lang.txt", 208));
}

TEST_F(FileViewer, EmptyFileShowsItsHeaderAndTheEnd) {
  auto session = view("leer.txt", "", "screen page\nkey pgup\nscreen again\nkey esc\n");
  const TextScreen& page = shot(*session, "page");
  const std::string h = header("leer.txt", 0);
  // The width comes from the code page 437 form, where ä and ↓ take one byte each; in UTF-8 they
  // take 2 and 3, so h.size() would pad 3 blanks too few.
  EXPECT_EQ(textAt(page, 1, 1, 71), h + std::string(71 - cp437(h).size(), ' '));
  EXPECT_EQ(textAt(page, 72, 1, 9), " 100 %   ");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(rowOf(page, row), std::string(80, ' ')) << row;
  EXPECT_TRUE(sameCells(page, shot(*session, "again")));
}

// The status of the test's own process: about 55 lines in a file of length 0.
TEST_F(FileViewer, FileOfNoKnownLengthPagesWithoutAPercentage) {
  auto session = run("screen page\nkey pgdn\nscreen next\nkey esc\n", "home/work",
                     [&](Machine& machine) { viewFile(machine, "/proc/self/status"); });
  const TextScreen& page = shot(*session, "page");
  EXPECT_EQ(rowOf(page, 1).substr(0, header("status", 0).size()), header("status", 0));
  // A length of 0 with content gives no base for a share, so the field stays blank, unlike the
  // empty file's 100 %.
  EXPECT_EQ(textAt(page, 72, 1, 9), std::string(9, ' '));
  EXPECT_EQ(rowOf(page, 2).substr(0, 5), "Name:");
  EXPECT_NE(rowOf(shot(*session, "next"), 2), rowOf(page, 2));
}

TEST_F(FileViewer, FileThatCannotBeOpenedIsReported) {
  auto session = run("expect Datei kann nicht geöffnet werden!\nscreen box\nkey esc\n", "home/work",
                     [&](Machine& machine) { viewFile(machine, "fehlt.txt"); });
  EXPECT_NE(rowOf(shot(*session, "box"), 6).find("Datei kann nicht geöffnet werden!"),
            std::string::npos);
  EXPECT_EQ(rowOf(session->machine.text(), 6), std::string(80, ' '));
}

TEST_F(FileViewer, F3OnADirectoryBeeps) {
  // Without a Down the highlight is still on "..". No viewer opens, so a single Esc ends the
  // selector.
  auto session = select("key f3\nkey esc\n", "*.txt");
  EXPECT_EQ(session->backend.bells().size(), 1u);
}

}  // namespace
}  // namespace pk
