// The file viewer on UTF-8 text: characters shown as their code page 437 cells, any file
// that is not valid UTF-8 throughout shown byte for byte as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/memory_peak.h"
#include "tests/support/selector_fixture.h"
#include "ui/file_selector.h"
#include "ui/viewer_text.h"
#include "ui/viewer_window.h"

namespace pk {
namespace {

using test::rowOf;
using test::textAt;

class ViewerUtf8 : public test::SelectorTest {
 protected:
  // The only file of the listing highlighted, F3, the script's keys.
  std::unique_ptr<ScriptRun> view(const std::string& content, const std::string& keys) {
    tree.file("home/work/text.txt", content);
    return select("key down\nkey f3\n" + keys + "key esc\nkey esc\n", "*.txt");
  }
};

std::string padded(const std::string& utf8, int cells) {
  return utf8 + std::string(static_cast<size_t>(80 - cells), ' ');
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(ViewerUtf8, CharactersOfAUtf8FileShowAsTheirCells) {
  const struct {
    std::string content;
    std::string row2;  // UTF-8 of the cells
    int cells;
  } cases[] = {
      {"Prüfmessung äöüß µm ±0,5 °C\n", "Prüfmessung äöüß µm ±0,5 °C", 27},
      // Characters the code page lacks get a mark; the byte order mark shows nothing.
      {"\xEF\xBB\xBF"
       "Preis 5 € – netto\n",
       "Preis 5 ■ ■ netto", 17},
      // Tabs go on to the next multiple of eight cells, counted in characters.
      {"a\tb\n", "a       b", 9},
      {"12345678\tx\tyz\n", "12345678        x       yz", 26},
      {"äö\tx\n", "äö      x", 9},
  };
  for (const auto& c : cases) {
    auto session = view(c.content, "screen page\n");
    EXPECT_EQ(rowOf(shot(*session, "page"), 2), padded(c.row2, c.cells)) << c.row2;
    // The header gives the file's length in bytes.
    EXPECT_NE(
        rowOf(shot(*session, "page"), 1).find(" " + std::to_string(c.content.size()) + " Bytes"),
        std::string::npos);
  }
}

TEST_F(ViewerUtf8, AnyOtherFileShowsByteForByte) {
  const struct {
    std::string content;
    std::string row2;
  } cases[] = {
      {"Pr\xFC"
       "fmessung\n",
       "Prⁿfmessung"},           // Latin-1 ü is the page's ⁿ
      {"Pr\xFC\tx\n", "Prⁿ○x"},  // a tab is the page's ○
      // Valid UTF-8 up to one stray byte in its last line: the whole file counts as bytes.
      {"Prüfmessung\nzweite Zeile\nEnde \xFF\n", "Pr├╝fmessung"},
  };
  for (const auto& c : cases) {
    auto session = view(c.content, "screen page\n");
    EXPECT_EQ(textAt(shot(*session, "page"), 1, 2, 12).substr(0, c.row2.size()), c.row2);
  }
}

// 30 lines of 100 "ä" (201 bytes each with the line end): every line is a row of 80 cells
// and a row of 20, and the percentage counts the bytes the rows stand for.
TEST_F(ViewerUtf8, LongLinesSplitAtEightyCharactersAndTheShareCountsBytes) {
  const std::string line = repeated("ä", 100);
  auto session = view(repeated(line + "\n", 30), "screen page\n");
  const TextScreen& page = shot(*session, "page");
  EXPECT_EQ(rowOf(page, 2), repeated("ä", 80));
  EXPECT_EQ(rowOf(page, 3), padded(repeated("ä", 20), 20));
  EXPECT_EQ(rowOf(page, 25), padded(repeated("ä", 20), 20));
  // Twelve lines of 160 + 2 and 40 + 2 bytes, and the waiting row's 160 + 2, of 6030 bytes.
  EXPECT_EQ(textAt(page, 72, 1, 5), " 43 %");
}

// A long line read in parts gives the segments of the whole line, whatever the parts cut:
// characters, a byte order mark, tabs, the segment bounds.
TEST(ViewerLineParts, GiveTheSegmentsOfTheWholeLine) {
  const struct {
    std::string line;
    ViewerEncoding encoding;
  } cases[] = {
      {repeated("0123456789", 50), ViewerEncoding::Bytes},
      {repeated("ä€x", 90) + "\xEF\xBB\xBF" + repeated("\xF0\x9F\x98\x80", 100),
       ViewerEncoding::Utf8},
      {repeated("a", 80) + "\xEF\xBB\xBF\xEF\xBB\xBF" + repeated("ü", 81), ViewerEncoding::Utf8},
      {repeated("ab\tcde\t", 70) + repeated("a", 80) + "\tb", ViewerEncoding::Utf8},
      {"", ViewerEncoding::Utf8},
  };
  for (const auto& c : cases) {
    const std::vector<ViewerSegment> whole = viewerSegments(c.line, c.encoding, 80);
    for (const size_t length : {1, 2, 3, 5, 80, 81, 1000}) {
      ViewerLineParts parts(c.encoding, 80);
      std::vector<ViewerSegment> got;
      for (size_t at = 0;; at += length) {
        LinePart part{c.line.substr(std::min(at, c.line.size()), length), false};
        part.lineEnds = at + length >= c.line.size();
        for (ViewerSegment& segment : parts.segmentsOf(part)) got.push_back(std::move(segment));
        if (part.lineEnds) break;
      }
      ASSERT_EQ(got.size(), whole.size()) << length;
      for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(got[i].cells, whole[i].cells) << length << " " << i;
        EXPECT_EQ(got[i].bytes, whole[i].bytes) << length << " " << i;
      }
    }
  }
}

// The encoding is decided on the file's first 64 KiB: a stray byte after them does not
// count, one inside does, and a character that the window's end cuts is no stray byte.
TEST_F(ViewerUtf8, TheEncodingIsDecidedOnTheFirstWindowOfTheFile) {
  const std::string window(kViewerWindowBytes - 1, 'a');
  const struct {
    std::string content;
    std::string row2;
  } cases[] = {
      {"Prüfmessung\n" + window + "\xFF\n", "Prüfmessung"},
      {"Prüfmessung\n" + window + "ü\n", "Prüfmessung"},
      {"Prüfmessung\n\xFF" + window + "\n", "Pr├╝fmessung"},
  };
  for (const auto& c : cases) {
    tree.file("home/work/text.txt", c.content);
    EXPECT_EQ(viewerEncodingOf(tree.path("home/work/text.txt")),
              c.row2 == "Prüfmessung" ? ViewerEncoding::Utf8 : ViewerEncoding::Bytes);
    auto session = view(c.content, "screen page\n");
    EXPECT_EQ(textAt(shot(*session, "page"), 1, 2, 12).substr(0, c.row2.size()), c.row2);
  }
}

// A sparse file of 1 GiB, one line of zeros: the first page shows at once, from a window of
// the file, and the memory it takes does not grow with the file.
TEST_F(ViewerUtf8, AHugeFileOfOneLineShowsItsFirstPageFromAWindow) {
  const std::string path = tree.path("home/work/sparse.txt");
  tree.file("home/work/sparse.txt");
  std::filesystem::resize_file(path, uint64_t{1} << 30);
  std::unique_ptr<ScriptRun> session;
  const std::optional<int64_t> growth = test::peakMemoryGrowth(
      [&] { session = select("key down\nkey f3\nscreen page\nkey esc\nkey esc\n", "*.txt"); });
  const TextScreen& page = shot(*session, "page");
  EXPECT_NE(rowOf(page, 1).find(" 1073741824 Bytes"), std::string::npos);
  EXPECT_EQ(page.rowText(25), std::string(80, '\0'));
  EXPECT_EQ(textAt(page, 72, 1, 4), " 0 %");
  if (growth) {
    EXPECT_LT(*growth, int64_t{100} << 20) << *growth / (1 << 20) << " MiB";
  }
}

// A tab goes on to the next multiple of eight within the row, at most to the row's end;
// after a full row it starts the next row.
TEST(ViewerSegments, TabsStopAtMultiplesOfEightWithinTheRow) {
  const std::string a76(76, 'a'), a80(80, 'a');
  const struct {
    std::string line;
    std::vector<std::string> rows;
  } cases[] = {
      {a76 + "\tb", {a76 + "    ", "b"}},
      {a80 + "\tb", {a80, "        b"}},
      {"\t\t", {std::string(16, ' ')}},
  };
  for (const auto& c : cases) {
    const std::vector<ViewerSegment> segments = viewerSegments(c.line, ViewerEncoding::Utf8, 80);
    std::vector<std::string> rows;
    int64_t bytes = 0;
    for (const ViewerSegment& s : segments) {
      rows.push_back(s.cells);
      bytes += s.bytes;
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(bytes, static_cast<int64_t>(c.line.size()));  // a tab stands for its one byte
  }
  EXPECT_EQ(viewerSegments("a\tb", ViewerEncoding::Bytes, 80)[0].cells, "a\tb");
}

TEST(Utf8Check, AcceptsOnlyWellFormedText) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII\r\n\t", true},
      {"\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // ü € and a 4-byte character
      {"\xF4\x8F\xBF\xBF", true},                        // U+10FFFF, the last one
      {"\xC3", false},                                   // cut off at the end
      {"\xC0\xAF", false},                               // overlong "/"
      {"\xE0\x80\xAF", false},                           // overlong in three bytes
      {"\xED\xA0\x80", false},                           // a surrogate
      {"\xF4\x90\x80\x80", false},                       // above U+10FFFF
      {"\x80", false},                                   // a lone continuation byte
      {"\xFC\x81", false},                               // Latin-1 "ü" and more
  };
  for (const auto& c : cases) {
    Utf8Check whole;
    whole.feed(c.bytes);
    EXPECT_EQ(whole.valid(), c.valid) << ::testing::PrintToString(c.bytes);
    // Fed in single bytes, as a file arrives in pieces.
    Utf8Check pieces;
    for (const char b : c.bytes) pieces.feed(std::string(1, b));
    EXPECT_EQ(pieces.valid(), c.valid) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace pk
