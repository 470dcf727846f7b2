// The raster averaging (Mittelung) of a stored run, driven through the headless machine.
#include "operations/averaging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/operation_state.h"
#include "tests/support/stored_run_support.h"

namespace pk {
namespace {

using test::FieldWriter;
using test::fileBytes;
using test::readRaster;
using test::ScratchDirectory;
using test::StoredRun;
using test::textRow;

// Rasters are indexed from 1 to kN in both directions, so the loops below start at 1 and include
// kN.
constexpr int32_t kN = 101;
using Raster = std::vector<std::vector<float>>;

using test::kConfirmAndLeaveSelector;

// The body each test here hands to runOperation; the script answers the confirmation and the
// selector while averageRaster runs.
void averageBody(Machine& m, test::RunParts& s) {
  averageRaster(m, s.run);
}

// Returns the raster as read back from the disk, not as computed by value, so expectations start
// from the same stored floats that the averaging reads.
Raster writeRun(const ScratchDirectory& dir, const std::function<float(int, int)>& value) {
  test::writeStoredRun(dir, "raster.dat", value);
  return readRaster(dir.path(), "raster.dat", kN);
}

// The 3 x 3 mean of the cells as they were, summed row by row in 32-bit floats.
float meanAround(const Raster& r, int x, int y) {
  // Needs x and y from 2 to kN - 1: the neighbours then reach the border cells 1 and kN but not
  // index 0 or kN + 1.
  float s = 0;
  for (int d = -1; d <= 1; ++d) s = ((s + r[x - 1][y + d]) + r[x][y + d]) + r[x + 1][y + d];
  return s / 9;
}

// Sixteenths from 0 to 1, for example (1 * 7 + 1 * 13) % 17 = 3 gives 0.1875 at (1, 1). They are
// exact in binary, and so are sums of nine of them, which leaves the divisions as the one source
// of rounding and lets the tests compare with EXPECT_EQ.
float pattern(int i, int j) {
  return static_cast<float>((i * 7 + j * 13) % 17) / 16.0f;
}

// The nine cells around (50, 50) each get the mean 1/9 and the rest stay 0. The maximum is
// therefore 1/9 too, and dividing by it gives exactly 1. The block lies far from the edges, so the
// border passes see only zeros.
TEST(Averaging, ASingleOneBecomesABlockOfOneAfterTheNormalisation) {
  ScratchDirectory dir;
  writeRun(dir, [](int i, int j) { return i == 50 && j == 50 ? 1.0f : 0.0f; });
  auto session = test::runOperation(kConfirmAndLeaveSelector, {dir.path(), ""}, averageBody);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const Raster after = readRaster(dir.path(), "raster.dat", kN);
  for (int i = 1; i <= kN; ++i) {
    for (int j = 1; j <= kN; ++j) {
      const bool block = std::abs(i - 50) <= 1 && std::abs(j - 50) <= 1;
      EXPECT_EQ(after[i][j], block ? 1.0f : 0.0f) << i << "," << j;
    }
  }
  const GraphicsScreen& g = session->machine.graphics();
  EXPECT_EQ(textRow(g, 3), "* * * * *  M i t t e l u n g  l ä u f t  * * * * *");
  EXPECT_EQ(textRow(g, 5), "100 % der Mittelung fertig");
  // rfind with position 0 is a starts-with test; the printed maximum after the colon is left
  // unchecked.
  EXPECT_EQ(textRow(g, 7).rfind("Maximale Intensität der Datenfeldpunkte vor Konvertierung: ", 0),
            0u);
  EXPECT_FALSE(session->machine.files().isOpen(session->state.run.rasterFile));
}

// Interior means are 2.25 / 9 = 0.25 and border means 0.75 / 3 = 0.25, while the corners keep
// their stored 0.25. Dividing all of them by the maximum 0.25 gives 1, so a cell left out of the
// normalisation would show up as 0.25.
TEST(Averaging, AUniformRasterStaysUniform) {
  ScratchDirectory dir;
  writeRun(dir, [](int, int) { return 0.25f; });
  auto session = test::runOperation(kConfirmAndLeaveSelector, {dir.path(), ""}, averageBody);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const Raster after = readRaster(dir.path(), "raster.dat", kN);
  for (int i = 1; i <= kN; ++i) {
    for (int j = 1; j <= kN; ++j) EXPECT_EQ(after[i][j], 1.0f) << i << "," << j;
  }
}

// Rebuilds the result in the order interior, first-index borders, second-index borders,
// normalisation. Each pass reads from a copy taken before it, because a mean that used an already
// averaged neighbour would differ.
TEST(Averaging, InteriorAndBordersUseTheValuesBeforeTheirPass) {
  ScratchDirectory dir;
  const Raster before = writeRun(dir, pattern);
  auto session = test::runOperation(kConfirmAndLeaveSelector, {dir.path(), ""}, averageBody);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // Starting from the stored raster matters for the four corners, which no pass averages and which
  // are only divided by m at the end.
  Raster expected = before;
  float m = 0;
  for (int x = 2; x < kN; ++x) {
    for (int y = 2; y < kN; ++y) {
      expected[x][y] = meanAround(before, x, y);
      // Only interior means enter the maximum; border means and corners do not, so those may end
      // up above 1 after the division.
      m = std::fmax(m, expected[x][y]);
    }
  }
  const Raster interior = expected;
  // At k = 2 and k = kN - 1 the mean takes in a corner, which still has its stored value.
  for (int k = 2; k < kN; ++k) {
    expected[1][k] = ((interior[1][k - 1] + interior[1][k]) + interior[1][k + 1]) / 3;
    expected[kN][k] = ((interior[kN][k - 1] + interior[kN][k]) + interior[kN][k + 1]) / 3;
  }
  const Raster columns = expected;
  // This pass reads and writes only cells with second index 1 or kN. The pass before wrote second
  // indices 2 to kN - 1, so the two border passes do not feed each other.
  for (int k = 2; k < kN; ++k) {
    expected[k][1] = ((columns[k - 1][1] + columns[k][1]) + columns[k + 1][1]) / 3;
    expected[k][kN] = ((columns[k - 1][kN] + columns[k][kN]) + columns[k + 1][kN]) / 3;
  }
  const Raster after = readRaster(dir.path(), "raster.dat", kN);
  for (int i = 1; i <= kN; ++i) {
    for (int j = 1; j <= kN; ++j) EXPECT_EQ(after[i][j], expected[i][j] / m) << i << "," << j;
  }
}

// Stopping part way must leave finished columns averaged in the file and the rest as stored, with
// neither border means nor normalisation applied.
TEST(Averaging, EscAtColumnFortyAndJLeavesColumnsTwoToFortyAveraged) {
  ScratchDirectory dir;
  const Raster before = writeRun(dir, pattern);
  // " 38 %" (column 38 of 101) first shows at the key check after column 39; the Esc
  // follows one idle poll later, at the check after column 40.
  auto session =
      test::runOperation(kConfirmAndLeaveSelector +
                             "expect  38 % der Mittelung\nkey esc\nexpect trotzdem abbrechen\n"
                             "type j\n",
                         {dir.path(), ""}, averageBody);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const Raster after = readRaster(dir.path(), "raster.dat", kN);
  for (int i = 1; i <= kN; ++i) {
    for (int j = 1; j <= kN; ++j) {
      // Column 40 is averaged from the stored column 41, and column 41 itself is untouched. Cells
      // 1 and kN of the averaged columns are borders and also keep their stored values.
      const bool averaged = i >= 2 && i <= 40 && j >= 2 && j <= kN - 1;
      EXPECT_EQ(after[i][j], averaged ? meanAround(before, i, j) : before[i][j]) << i << "," << j;
    }
  }
  const GraphicsScreen& g = session->machine.graphics();
  EXPECT_EQ(textRow(g, 7),
            "Warnung: Das Datenfeld im Zielverzeichnis ist noch nicht vollständig gemittelt!");
  EXPECT_EQ(textRow(g, 8), "trotzdem abbrechen (J/N)");
  EXPECT_EQ(session->backend.bells().size(), 1u);
  EXPECT_FALSE(session->machine.files().isOpen(session->state.run.rasterFile));
}

// After "n" the averaging must run to its end, not merely close the warning.
TEST(Averaging, AnyOtherAnswerToTheWarningGoesOn) {
  ScratchDirectory dir;
  writeRun(dir, [](int i, int j) { return i == 50 && j == 50 ? 1.0f : 0.0f; });
  auto session =
      test::runOperation(kConfirmAndLeaveSelector +
                             "expect  10 % der Mittelung\nkey esc\nexpect trotzdem abbrechen\n"
                             "type n\n",
                         {dir.path(), ""}, averageBody);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& g = session->machine.graphics();
  EXPECT_EQ(textRow(g, 9), "Mittelung wird fortgesetzt.");
  EXPECT_EQ(textRow(g, 5), "100 % der Mittelung fertig");
  // (49, 51) is a corner of the block around (50, 50). It would hold 1/9 without the
  // normalisation, so 1 shows that both the averaging and the final division were carried out
  // after the interruption.
  EXPECT_EQ(readRaster(dir.path(), "raster.dat", kN)[49][51], 1.0f);
}

// Esc, Enter, a function key and a wrong letter count as a refusal just like n: the operation ends
// normally, back in text mode, without changing a byte of the raster.
TEST(Averaging, OnlyJConfirms) {
  for (const char* answer : {"type n", "type N", "key esc", "type x", "key enter", "key f1"}) {
    SCOPED_TRACE(answer);
    ScratchDirectory dir;
    writeRun(dir, pattern);
    const std::string rasterBefore = fileBytes(dir.file("raster.dat"));
    auto session =
        test::runOperation(std::string("expect Soll die Mittelung\nscreen box\n") + answer + "\n",
                           {dir.path(), ""}, averageBody);
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    // The operation has to end by itself after the one answer; a repeated question would wait for
    // more input than the script holds.
    EXPECT_FALSE(session->result.scriptRanOut);
    EXPECT_FALSE(session->machine.inGraphicsMode());
    EXPECT_EQ(fileBytes(dir.file("raster.dat")), rasterBefore);
    // The box was shown at (17, 10) and the screen under it is back.
    const TextScreen& box = session->snapshots.at("box").text;
    // rowText counts from 0 and screen columns from 1, so position 18 is column 19. The cut is
    // made before the conversion because a CP437 cell is one byte, whereas an umlaut takes two in
    // UTF-8.
    EXPECT_EQ(cp437ToUtf8(box.rowText(11).substr(18, 40)),
              "    Die Mittelungsprozedur verändert die");
    EXPECT_EQ(cp437ToUtf8(box.rowText(13).substr(18, 44)),
              "Soll die Mittelung durchgeführt werden (J/N)");
    EXPECT_EQ(box.attrAt(17, 10), 0x3E);
    // Column 64 is the right edge: the 44 characters of the question fill columns 19 to 62, then
    // come a blank and the frame.
    EXPECT_EQ(box.attrAt(64, 14), 0x3E);
    EXPECT_EQ(session->machine.text().rowText(11), std::string(80, ' '));
    EXPECT_EQ(session->machine.text().savedDepth(), 0);
  }
}

// With a maximum of 0 the division would give 0 / 0 = NaN, which is unequal even to itself, so the
// comparison with the stored raster would fail.
TEST(Averaging, AllZeroInteriorMeansSkipTheNormalisation) {
  ScratchDirectory dir;
  const Raster before = writeRun(dir, [](int, int) { return 0.0f; });
  auto session = test::runOperation(kConfirmAndLeaveSelector, {dir.path(), ""}, averageBody);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // Nothing was divided by 0: the raster holds its zeros, no maximum line was written.
  EXPECT_EQ(readRaster(dir.path(), "raster.dat", kN), before);
  const GraphicsScreen& g = session->machine.graphics();
  EXPECT_EQ(textRow(g, 5), "100 % der Mittelung fertig");
  EXPECT_EQ(textRow(g, 7), "");
}

// The damage is found after the user has confirmed, so the refusal must come before the first
// write to the raster. The script's final key answers the message.
TEST(Averaging, ADamagedParametLeavesTheRasterAlone) {
  ScratchDirectory dir;
  writeRun(dir, pattern);
  { FieldWriter(dir.path()).overwriteLong("paramet.dat", 1 + 7, 140); }
  const std::string rasterBefore = fileBytes(dir.file("raster.dat"));
  auto session = test::runOperation(kConfirmAndLeaveSelector + "expect passt nicht\ntype x\n",
                                    {dir.path(), ""}, averageBody);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(textRow(session->machine.graphics(), 1),
            "Datenverzeichnis beschädigt: paramet.dat passt nicht zu einem Rechenlauf");
  EXPECT_EQ(fileBytes(dir.file("raster.dat")), rasterBefore);
  // The refusal path has to close the raster as well, not just the normal end.
  EXPECT_FALSE(session->machine.files().isOpen(session->state.run.rasterFile));
}

}  // namespace
}  // namespace pk
