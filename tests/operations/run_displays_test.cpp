// The intensity raster on the run screen: resizing, normalisation and the summary as the run
// shows them, and the displays of the landing points.
#include "operations/run_displays.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/data_field.h"
#include "core/ray_run.h"
#include "core/receiver_cells.h"
#include "core/run_directory.h"
#include "operations/ray_computation.h"
#include "tests/support/operation_state.h"
#include "tests/support/raster_run.h"
#include "tests/support/trace_test_support.h"

namespace pk {
namespace {

using test::ConversionRecord;
using test::Landing;

// A run's fields holding the given landings, with the graphics screen active as at the end of
// a ray computation.
class RasterRun : public test::RasterRun {
 public:
  RasterRun(const std::vector<Landing>& landings, std::vector<int16_t> rings)
      : test::RasterRun(landings, std::move(rings)), machine_(backend_, dir().path(), "") {
    machine_.setGraphicsMode();
  }
  Machine& machine() { return machine_; }

 private:
  test::QuietBackend backend_;
  Machine machine_;
};

TEST(Raster, NormalisationDividesEveryCellByTheMaximum) {
  RasterRun run({{0, 0, 0.75f}, {2.4f, 0, 0.25f}, {0, 0, 0}}, {8});
  run.createRaster();
  const float max = run.accumulate();
  run.machine().graphics().locate(11, 1);
  showRasterMaximum(run.machine(), max);
  normaliseRaster(run.fields(), run.state().run.rasterFile, max, kRasterSize);
  EXPECT_EQ(test::graphicsRow(run.machine(), 11), "");
  EXPECT_EQ(test::graphicsRow(run.machine(), 12),
            "Maximale Intensität der Datenfeldpunkte vor Konvertierung:  .75");
  EXPECT_EQ(run.cell(51, 51), 1);
  EXPECT_EQ(run.cell(52, 51), 0.25f / 0.75f);
  EXPECT_EQ(run.cell(50, 51), 0);
}

TEST(Raster, ResizingTakesTheFarthestLandingLostRaysIncluded) {
  struct Case {
    std::vector<Landing> landings;
    double halfEdge;
    const char* line;
  };
  const Case cases[] = {
      {{{60.4f, -3, 1}, {-12, -60.2f, 1}, {0, 0, 0}},
       61,
       "Größe der umdimensionierten Empfängerfläche :  122 * 122 mm"},
      {{{1, 1, 1}, {-500.3f, 2, 0}, {0, 0, 0}},
       501,
       "Größe der umdimensionierten Empfängerfläche :  1002 * 1002 mm"},
      {{{0, 0, 1}, {0, 0, 0}}, 1, "Größe der umdimensionierten Empfängerfläche :  2 * 2 mm"},
      // A stray ray beyond the 32-bit range: the half edge stays a 32-bit parameter.
      {{{0, 0, 1}, {1e30f, 0, 0}, {0, 0, 0}},
       2147483647,
       "Größe der umdimensionierten Empfängerfläche :  4294967294 * 4294967294 mm"},
  };
  for (const Case& c : cases) {
    RasterRun run(c.landings, {8});
    EXPECT_EQ(resizedHalfEdge(run.landings().x, run.landings().y), c.halfEdge);
    ConversionRecord told;
    EXPECT_EQ(run.convert(Dimensioning::Resize, told), c.halfEdge);
    EXPECT_EQ(told.resizings, 1);
    EXPECT_EQ(told.resizedTo, c.halfEdge);
    RunScreen screen(run.machine());
    EXPECT_EQ(run.convert(Dimensioning::Resize, screen), c.halfEdge);
    EXPECT_EQ(test::graphicsRow(run.machine(), 11),
              " * * * * *  Umdimensionierung der Größe der Empfängerfläche läuft  * * * * *");
    EXPECT_EQ(test::graphicsRow(run.machine(), 13), c.line);
    run.fields().files().closeAll();
    EXPECT_EQ(test::fileElements<int32_t>(run.dir().file("paramet.dat"))[1 + 6 - 1],
              static_cast<int32_t>(c.halfEdge));
  }
}

TEST(Raster, ConversionWritesTheRasterTheParametersAndTheSummary) {
  RasterRun run({{60.4f, 0, 0.5f}, {-30, 30, 1}, {0, 0, 3e-28f}}, {8});
  test::RunParts& s = run.state();
  s.options.dimensioning = Dimensioning::Resize;
  RunObserver quiet;
  RunOutcome outcome;
  ConvertedRaster converted = run.converted(s.options.dimensioning, quiet);
  outcome.receiverHalfEdge = converted.receiverHalfEdge;
  outcome.raster = std::move(converted.cells);
  const double halfEdge = outcome.receiverHalfEdge;
  const RunSetup setup{s.optics, s.grid, s.options};
  showRunResult(run.machine(),
                {s.grid, outcome, summaryOfRun(setup, halfEdge), s.options.outputForm});
  const std::vector<int32_t> parameters = [&] {
    run.fields().files().closeAll();
    return test::fileElements<int32_t>(run.dir().file("paramet.dat"));
  }();
  EXPECT_EQ(parameters[1 + 6 - 1], 61);
  EXPECT_EQ(parameters[1 + 7 - 1], 101);
  EXPECT_EQ(test::graphicsRow(run.machine(), 9), "Kantenlänge der Empfängerfläche (mm): 122");
  const std::vector<float> raster = test::fileElements<float>(run.dir().file("raster.dat"));
  ASSERT_EQ(raster.size(), 101u * 101 + 101);
  // w = 1.22: x = -30 lies in column 26, y = 30 in row 76; that cell holds the maximum.
  EXPECT_EQ(raster[101 * 76 + 26 - 1], 1);
  EXPECT_EQ(raster[101 * 51 + 101 - 1], 0.5f);
}

// The screen pixel of a world point of the displays' viewport (326, 166)-(594, 434).
struct Pixel {
  int x, y;
};
Pixel pixelOf(double x, double y, double x1, double y1, double x2, double y2) {
  return {static_cast<int>(std::nearbyint(326 + (x - x1) * 268 / (x2 - x1))),
          static_cast<int>(std::nearbyint(166 + (y2 - y) * 268 / (y2 - y1)))};
}

TEST(Raster, PointsShowCellsAboveTheCentralRayWeight) {
  RasterRun run({{0, 0, 0}}, {8});
  Machine& machine = run.machine();
  RasterMap raster(kRasterSize);
  raster.at(10, 20) = 2e-28f;
  raster.at(80, 30) = std::nextafter(2e-28f, 1.f);
  raster.at(101, 101) = 1;
  machine.graphics().setPixel(400, 300, 3);  // the viewport is not cleared
  showPointsOutput(machine, raster);
  const GraphicsScreen& screen = machine.graphics();
  EXPECT_EQ(screen.pixel(325, 165), 15);
  EXPECT_EQ(screen.pixel(595, 435), 15);
  EXPECT_EQ(screen.pixel(325, 300), 15);
  EXPECT_EQ(screen.pixel(400, 300), 3);
  const Pixel at = pixelOf(10, 20, 1, 1, 101, 101);
  EXPECT_EQ(screen.pixel(at.x, at.y), 0);
  const Pixel above = pixelOf(80, 30, 1, 1, 101, 101);
  EXPECT_EQ(screen.pixel(above.x, above.y), 15);
  EXPECT_EQ(screen.pixel(594, 166), 15);  // cell (101, 101) at the top right
  int lit = 0;
  for (int y = 166; y <= 434; ++y) {
    for (int x = 326; x <= 594; ++x) lit += screen.pixel(x, y) == 15;
  }
  EXPECT_EQ(lit, 2);
}

std::vector<Landing> twoSquareRings() {
  std::vector<Landing> landings;
  for (const float size : {20.f, 60.f}) {
    const float corners[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                 {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (const auto& c : corners) landings.push_back({c[0] * size, c[1] * size, 1});
  }
  landings.push_back({0, 0, 3e-28f});
  return landings;
}

int colourAt(Machine& machine, double x, double y) {
  const Pixel p = pixelOf(x, y, -120, -120, 120, 120);
  return machine.graphics().pixel(p.x, p.y);
}

TEST(Raster, RingsAreClosedPolygonsWithoutTheCentralRay) {
  RasterRun run(twoSquareRings(), {8, 8});
  showRingsOutput(run.machine(), run.state().grid, {run.landings().x, run.landings().y},
                  run.halfEdge());
  Machine& machine = run.machine();
  EXPECT_EQ(colourAt(machine, 20, 10), 15);   // ring 1, from its first point
  EXPECT_EQ(colourAt(machine, 20, -10), 15);  // ring 1 closed back to its first point
  EXPECT_EQ(colourAt(machine, 60, -30), 15);  // ring 2 closed
  EXPECT_EQ(colourAt(machine, 40, -10), 0);   // no line from ring 1 to ring 2
  EXPECT_EQ(colourAt(machine, 0, 0), 0);      // the central ray is not drawn
  EXPECT_EQ(machine.graphics().pixel(325, 165), 15);
}

TEST(Raster, RadialsJoinTheCentralRayToEachRingAtTheSameAngle) {
  RasterRun run(twoSquareRings(), {8, 8});
  showRadialsOutput(run.machine(), run.state().grid, {run.landings().x, run.landings().y},
                    run.halfEdge());
  Machine& machine = run.machine();
  // Radial 1 runs through the second point of each ring (45 degrees), radial 8 through the
  // last (0 degrees... -45 here) and radial 4 through (-1, 0).
  EXPECT_EQ(colourAt(machine, 10, 10), 15);
  EXPECT_EQ(colourAt(machine, 40, 40), 15);
  EXPECT_EQ(colourAt(machine, 40, -40), 15);
  EXPECT_EQ(colourAt(machine, -40, 0), 15);
  EXPECT_EQ(colourAt(machine, 0, 0), 15);
  // Nothing joins neighbouring points of a ring.
  EXPECT_EQ(colourAt(machine, 60, 30), 0);
  EXPECT_EQ(colourAt(machine, 20, 10), 0);
}

}  // namespace
}  // namespace pk
