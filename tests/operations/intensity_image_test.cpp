// The intensity image of a stored run, driven through the headless machine.
#include "operations/intensity_image.h"

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "tests/support/operation_state.h"
#include "tests/support/stored_run_support.h"

namespace pk {
namespace {

using test::cellColour;
using test::FieldWriter;
using test::fileBytes;
using test::ScratchDirectory;
using test::StoredRun;
using test::textRow;

// Writes a stored run to disk, lets showIntensityImage read and draw it, and checks pixels,
// palette, text rows and what is left behind. The helpers lay down paramet.dat and raster.dat in a
// scratch directory; runOperation starts there and plays the keys for the directory selector, the
// drawing and the final prompt, in that order. The tests cover a complete picture, keys pressed
// while it is drawn, and a paramet.dat that does not fit a run, which is reported before anything
// is drawn.
constexpr int32_t kN = 101;
using test::kLeaveSelector;
const std::string kPrompt = "Bildschirm löscht nach <Enter>? ";

// Hands over just state.run, so the tests can check that the optics, grid and options beside it
// keep their defaults.
void showImage(Machine& machine, test::RunParts& state) {
  showIntensityImage(machine, state.run);
}

// Cells written by ordinal i-major order, as the picture is drawn.
std::vector<bool> drawnCells(const GraphicsScreen& g, int colour) {
  // Cell (i, j) gets index (i - 1) * 101 + j - 1, so cells drawn one after another from the start
  // form an unbroken run at the front.
  std::vector<bool> drawn;
  for (int i = 1; i <= kN; ++i) {
    for (int j = 1; j <= kN; ++j) drawn.push_back(cellColour(g, kN, i, j) == colour);
  }
  return drawn;
}

TEST(IntensityImage, GreyLevelsInTheFramedPictureBesideTheSummary) {
  ScratchDirectory dir;
  StoredRun run;
  run.systemNumber = 4711;
  // Half the edge length: the summary prints 2 * 61 = 122.
  run.halfEdge = 61;
  {
    // The block ends the writer before the files are read below and before the operation opens
    // them.
    FieldWriter writer(dir.path());
    writer.paramet(run);
    writer.raster("raster.dat", kN, [](int i, int j) {
      // Values stand in the bottom row for i = 1 to 7 and in the far corner (101, 101); the rest
      // of the raster is 0.
      if (j != 1) return i == kN && j == kN ? 1.0f : 0.0f;
      const float row[] = {0.0f, 0.5f, 1.0f, -0.3f, 1.7f, 0.2f, 0.7f};
      return i <= 7 ? row[i - 1] : 0.0f;
    });
  }
  const std::string parametBefore = fileBytes(dir.file("paramet.dat"));
  const std::string rasterBefore = fileBytes(dir.file("raster.dat"));
  auto session = test::runOperation(
      kLeaveSelector + test::kWhileDrawing + "expect Bildschirm löscht\nkey enter\n",
      {dir.path(), ""}, showImage);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& g = session->machine.graphics();

  // Palette: the 16 grey levels 63 k / 15.
  const int greys[16] = {0, 4, 8, 13, 17, 21, 25, 29, 34, 38, 42, 46, 50, 55, 59, 63};
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(g.palette(k), (Rgb6{uint8_t(greys[k]), uint8_t(greys[k]), uint8_t(greys[k])})) << k;
  }
  // v = 0, 0.5, 1 in entries 0, 8, 15; out-of-range values clamped; 0.2 -> 3, 0.7 -> 10.
  const int expected[] = {0, 8, 15, 0, 15, 3, 10};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(cellColour(g, kN, i, 1), expected[i - 1]) << i;
  EXPECT_EQ(cellColour(g, kN, kN, kN), 15);
  // Cell (1, 1) at the bottom left, (n, n) at the top right.
  EXPECT_EQ(g.pixel(353, 400), 8);
  // The first and the last pixel of cell (101, 101).
  EXPECT_EQ(g.pixel(551, 200), 15);
  EXPECT_EQ(g.pixel(552, 201), 15);

  // The frame spans (349, 199) to (553, 403); viewport column 350 and row 402 stay black.
  for (int x = 349; x <= 553; ++x) {
    EXPECT_EQ(g.pixel(x, 199), 15) << x;
    EXPECT_EQ(g.pixel(x, 403), 15) << x;
  }
  for (int y = 199; y <= 403; ++y) {
    EXPECT_EQ(g.pixel(349, y), 15) << y;
    EXPECT_EQ(g.pixel(553, y), 15) << y;
  }
  EXPECT_EQ(g.pixel(348, 300), 0);
  EXPECT_EQ(g.pixel(554, 300), 0);
  for (int y = 200; y <= 402; ++y) EXPECT_EQ(g.pixel(350, y), 0) << y;
  for (int x = 350; x <= 552; ++x) EXPECT_EQ(g.pixel(x, 402), 0) << x;

  // The stored run's summary and the prompt.
  EXPECT_EQ(textRow(g, 2),
            " * * * * *      E R G R B N I S    D E R    B E R E C H N U N G     * * * * *");
  EXPECT_EQ(textRow(g, 9), "Kantenlänge der Empfängerfläche (mm): 122");
  EXPECT_EQ(textRow(g, 10), "Nummer des optischen Systems: 4711");
  EXPECT_EQ(textRow(g, 11), "Pupillenradius der Lichtbündels: 2");
  EXPECT_EQ(textRow(g, 14), "Anzahl der gerechneten Strahlen: 17");
  EXPECT_EQ(textRow(g, 16), "Raster der Ausgabematrix: 101 * 101");
  EXPECT_EQ(textRow(g, 29), "Bildschirm löscht nach <Enter>?");

  // The stored run went into the image's own copy; nothing of the program changed.
  const test::RunParts fresh;
  EXPECT_EQ(session->state.optics.systemNumber, fresh.optics.systemNumber);
  EXPECT_EQ(session->state.grid.ringCount, fresh.grid.ringCount);
  EXPECT_EQ(session->state.grid.totalRays, fresh.grid.totalRays);
  EXPECT_EQ(session->state.grid.bundleRadius, fresh.grid.bundleRadius);
  EXPECT_EQ(session->state.options.reflectingSurface, fresh.options.reflectingSurface);
  EXPECT_FALSE(session->machine.files().isOpen(session->state.run.rasterFile));
  EXPECT_FALSE(session->machine.files().isOpen(session->state.run.parametFile));
  EXPECT_EQ(fileBytes(dir.file("paramet.dat")), parametBefore);
  EXPECT_EQ(fileBytes(dir.file("raster.dat")), rasterBefore);
}

void writeWhiteRun(const ScratchDirectory& dir) {
  // With 1 in each cell a drawn cell has entry 15 and a cell not reached stays 0, so the two
  // cannot be confused.
  test::writeStoredRun(dir, "raster.dat", [](int, int) { return 1.0f; });
}

TEST(IntensityImage, EscWhileDrawingKeepsTheDrawnCellsAndStillPrompts) {
  ScratchDirectory dir;
  writeWhiteRun(dir);
  auto session =
      test::runOperation(kLeaveSelector + "key esc\nexpect Bildschirm löscht\nkey enter\n",
                         {dir.path(), ""}, showImage);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& g = session->machine.graphics();
  const std::vector<bool> white = drawnCells(g, 15);
  // A first run of cells is drawn, all the others stay black.
  const auto firstBlack = std::find(white.begin(), white.end(), false);
  EXPECT_NE(firstBlack, white.begin());
  // At most nine of the 10201 cells may be drawn; the exact cell at which Esc is noticed is left
  // open.
  EXPECT_LT(firstBlack - white.begin(), 10);
  // A white cell after the first black one would mean that cells were skipped and the drawing had
  // gone on.
  EXPECT_TRUE(std::find(firstBlack, white.end(), true) == white.end());
  EXPECT_EQ(cellColour(g, kN, kN, kN), 0);
  EXPECT_EQ(textRow(g, 29), "Bildschirm löscht nach <Enter>?");
}

TEST(IntensityImage, OtherKeysWhileDrawingAreDropped) {
  ScratchDirectory dir;
  writeWhiteRun(dir);
  auto session = test::runOperation(
      kLeaveSelector + "type xy\n" + test::kWhileDrawing + "expect Bildschirm löscht\nkey enter\n",
      {dir.path(), ""}, showImage);
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& g = session->machine.graphics();
  const std::vector<bool> white = drawnCells(g, 15);
  EXPECT_TRUE(std::all_of(white.begin(), white.end(), [](bool w) { return w; }));
  // Neither key reached the prompt's line.
  EXPECT_EQ(textRow(g, 29), "Bildschirm löscht nach <Enter>?");
}

struct DamagedCase {
  const char* name;
  StoredRun run;
  int32_t ringCountOverride;  // written over element 2 when not 0
};

// Changes just the size recorded in paramet.dat; the test below still writes a raster.dat of 101
// by 101 cells.
StoredRun withRasterSize(int32_t n) {
  StoredRun run;
  run.rasterSize = n;
  return run;
}

TEST(IntensityImage, ADamagedParametIsReportedAndNothingChanges) {
  // The first three sizes are wrong for a run. The last two cases keep the size and damage the
  // ring count instead: -1 is no count at all, and 5 asks for more rings than the file holds.
  const DamagedCase cases[] = {
      {"raster size 140", withRasterSize(140), 0},       {"raster size 1", withRasterSize(1), 0},
      {"raster size negative", withRasterSize(-101), 0}, {"no ring", StoredRun{}, -1},
      {"ring count beyond the file", StoredRun{}, 5},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    {
      FieldWriter writer(dir.path());
      writer.paramet(c.run);
      writer.raster("raster.dat", kN, [](int, int) { return 1.0f; });
    }
    if (c.ringCountOverride != 0) {
      // A second writer opens the finished file and replaces one element, so the rest still
      // describes a valid run.
      FieldWriter writer(dir.path());
      writer.overwriteLong("paramet.dat", 2, c.ringCountOverride);
    }
    const std::string parametBefore = fileBytes(dir.file("paramet.dat"));
    const std::string rasterBefore = fileBytes(dir.file("raster.dat"));
    // Set after the call, so it stays false if the operation leaves by an exception: this error is
    // reported and returned from, and does not end the program.
    bool returned = false;
    auto session = test::runOperation(kLeaveSelector + "expect passt nicht\ntype x\n",
                                      {dir.path(), ""}, [&](Machine& m, test::RunParts& s) {
                                        showIntensityImage(m, s.run);
                                        returned = true;
                                      });
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    EXPECT_TRUE(returned);
    const GraphicsScreen& g = session->machine.graphics();
    EXPECT_EQ(textRow(g, 1),
              "Datenverzeichnis beschädigt: paramet.dat passt nicht zu einem Rechenlauf");
    EXPECT_EQ(textRow(g, 3), "bitte eine Taste drücken!");
    // The raster is white throughout, so a 0 here shows that the cell was not drawn.
    EXPECT_EQ(cellColour(g, kN, 1, 1), 0);
    EXPECT_FALSE(session->machine.files().isOpen(session->state.run.parametFile));
    EXPECT_EQ(fileBytes(dir.file("paramet.dat")), parametBefore);
    EXPECT_EQ(fileBytes(dir.file("raster.dat")), rasterBefore);
    EXPECT_EQ(session->state.grid.ringCount, test::RunParts{}.grid.ringCount);
  }
}

}  // namespace
}  // namespace pk
