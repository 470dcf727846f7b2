/*
 * Turns the landing points and weights that a ray computation left in its field files into
 * raster.dat, then draws one display. The order is fixed: the receiver's final size sets the cell
 * width, the cell width sorts rays into cells, and the largest cell sum scales the raster. The
 * steps share the run's open file numbers and the receiver half edge in ProgramState. Points are
 * drawn from the raster, while rings and radials go back to the landing points and rely on rays
 * being numbered ring by ring, with the central ray last.
 */
#include "fields/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/program_state.h"
#include "fields/data_directory.h"
#include "fields/data_field.h"
#include "images/intensity_image.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "trace/computation_summary.h"
#include "trace/ray_run.h"
#include "ui/number_text.h"

namespace pk {
namespace {

constexpr int kConversionTextRow = 11;
constexpr int kColour = 15;
// Cells at or below this value (2e-28 as a float) are not drawn as points; the central
// ray's weight alone stays below it.
constexpr float kPointThreshold = 2e-28f;
// The receiver half edge must fit the 32-bit parameter record.
constexpr int32_t kLargestHalfEdgeRadius = 2147483646;

void setDisplayViewport(GraphicsScreen& screen) {
  // Both sides span 268 units, so the square raster and receiver keep their proportions.
  screen.setViewport(326, 166, 594, 434, kColour);
}

struct LandingPoint {
  float x = 0;
  float y = 0;
};

LandingPoint readLandingPoint(Machine& machine, const RunState& run, int32_t ray, int16_t siteX,
                              int16_t siteY) {
  LandingPoint point;
  reportFieldError(machine, readFieldSingle(machine, run.xkoordFile, ray, point.x), siteX);
  reportFieldError(machine, readFieldSingle(machine, run.ykoordFile, ray, point.y), siteY);
  return point;
}

// Cell index (1-based) of a coordinate inside the receiver.
int32_t cellIndex(float v, double a, float w) {
  // Callers pass only |v| < a, and w is 2a / (n - 1), so the quotient stays between 0 and n - 1
  // and the index between 1 and n. With a = 50 and n = 101, w is 1: v = 0 gives cell 51 and v =
  // -49.6 gives cell 1. Cells are centred on multiples of w, so the two outermost reach only half
  // a cell into the receiver.
  return static_cast<int32_t>(std::nearbyint((v + a) / w)) + 1;
}

}  // namespace

void convertToRaster(Machine& machine, ProgramState& state) {
  const int32_t n = kRasterSize;
  RunState& run = state.run;
  // averageRaster reads the raster size back from this same record, ringCount + 7.
  reportFieldError(machine, writeFieldLong(machine, run.parametFile, state.grid.ringCount + 7, n),
                   21);
  const std::string rasterPath = dataFieldPath(state, "raster.dat");
  // accumulateRaster adds to what the cells already hold, so a raster from an earlier run must not
  // remain.
  if (machine.fileSystem().exists(rasterPath)) machine.fileSystem().removeFile(rasterPath);
  reportFieldError(machine, createDataField(machine, rasterPath, "!", n, n, run.rasterFile), 22);
  GraphicsScreen& screen = machine.graphics();
  screen.locate(kConversionTextRow, 1);
  // Must come before w is computed, because it replaces receiverHalfEdge.
  if (state.options.dimensioning == "r") resizeReceiver(machine, state);
  const float w = static_cast<float>(2 * state.optics.receiverHalfEdge / (n - 1));
  screen.printLine("");
  screen.printLine(
      cp437("* * * * *  K o n v e r t i e r u n g   i n   R a s t e r   l ä u f t * * * * *"));
  float max = 0;
  accumulateRaster(machine, state, n, w, max);
  // With no weight in the raster the maximum is 0, and normalising would divide by it.
  if (max > 0) {
    screen.printLine("");
    screen.printLine(cp437("* * * * *  N o r m i e r u n g   l ä u f t  * * * * *"));
    normaliseRaster(machine, run.rasterFile, max, n);
  }
  machine.clearScreen();
  printComputationSummary(machine, summaryOfRun(state));
  const std::string& form = state.options.outputForm;
  if (form == "p") showPointsOutput(machine, run.rasterFile, n);
  if (form == "i") drawIntensityImage(machine, run.rasterFile, n);
  if (form == "k") showRingsOutput(machine, state);
  if (form == "r") showRadialsOutput(machine, state);
}

void resizeReceiver(Machine& machine, ProgramState& state) {
  GraphicsScreen& screen = machine.graphics();
  screen.printLine(
      cp437(" * * * * *  Umdimensionierung der Größe der Empfängerfläche läuft  * * * * *"));
  int32_t farthest = 0;
  for (int32_t r = 1; r <= state.grid.totalRays; ++r) {
    const LandingPoint point = readLandingPoint(machine, state.run, r, 18, 19);
    const double u = std::max(std::fabs(point.x), std::fabs(point.y));
    if (u > farthest) {
      // Rounding may go down, but the 1 added below still puts the edge beyond the point: 12.4
      // becomes 12 and a half edge of 13, 12.6 becomes 13 and 14. Accumulation needs this margin,
      // as it drops rays lying exactly on the edge.
      farthest = static_cast<int32_t>(
          std::min(std::nearbyint(u), static_cast<double>(kLargestHalfEdgeRadius)));
    }
  }
  const double a = farthest + 1.0;
  state.optics.receiverHalfEdge = a;
  screen.printLine("");
  screen.printLine(cp437("Größe der umdimensionierten Empfängerfläche : ") + formatNumber(2 * a) +
                   "*" + formatNumber(2 * a) + "mm");
  reportFieldError(machine,
                   writeFieldLong(machine, state.run.parametFile, state.grid.ringCount + 6,
                                  static_cast<int32_t>(std::nearbyint(a))),
                   20);
}

void accumulateRaster(Machine& machine, ProgramState& state, int32_t n, float w, float& max) {
  RunState& run = state.run;
  const double a = state.optics.receiverHalfEdge;
  max = 0;
  // The loop counts in the run state itself, so rayNumber stands at totalRays + 1 afterwards.
  for (run.rayNumber = 1; run.rayNumber <= state.grid.totalRays; ++run.rayNumber) {
    const int32_t r = run.rayNumber;
    float x = 0, y = 0, v = 0, c = 0;
    reportFieldError(machine, readFieldSingle(machine, run.xkoordFile, r, x), 111);
    // Rays on or outside the edge add nothing. Testing x before y is read spares the remaining
    // file accesses for them.
    if (std::fabs(x) >= a) continue;
    const int32_t i = cellIndex(x, a, w);
    reportFieldError(machine, readFieldSingle(machine, run.ykoordFile, r, y), 112);
    if (std::fabs(y) >= a) continue;
    const int32_t j = cellIndex(y, a, w);
    reportFieldError(machine, readFieldSingle(machine, run.inullFile, r, v), 113);
    reportFieldError(machine, readFieldSingle2D(machine, run.rasterFile, n, i, j, c), 114);
    c = c + v;
    reportFieldError(machine, writeFieldSingle2D(machine, run.rasterFile, n, i, j, c), 115);
    if (c > max) max = c;
  }
}

// Divides in place, so max must not be 0; both callers check that first.
void normaliseRaster(Machine& machine, int16_t rasterFile, float max, int32_t n) {
  machine.printLine("");
  machine.printLine(cp437("Maximale Intensität der Datenfeldpunkte vor Konvertierung: ") +
                    formatNumber(max));
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      float c = 0;
      reportFieldError(machine, readFieldSingle2D(machine, rasterFile, n, i, j, c), 59);
      c = c / max;
      reportFieldError(machine, writeFieldSingle2D(machine, rasterFile, n, i, j, c), 60);
    }
  }
}

void showPointsOutput(Machine& machine, int16_t rasterFile, int32_t n) {
  GraphicsScreen& screen = machine.graphics();
  setDisplayViewport(screen);
  screen.setWorld(1, 1, n, n);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      float c = 0;
      reportFieldError(machine, readFieldSingle2D(machine, rasterFile, n, i, j, c), 103);
      if (c > kPointThreshold) screen.plot(i, j, kColour);
    }
  }
}

void showRingsOutput(Machine& machine, ProgramState& state) {
  GraphicsScreen& screen = machine.graphics();
  const BundleGrid& grid = state.grid;
  const double a = static_cast<float>(state.optics.receiverHalfEdge);
  setDisplayViewport(screen);
  screen.setWorld(-a, -a, a, a);
  LandingPoint start = readLandingPoint(machine, state.run, 1, 41, 42);
  screen.plot(start.x, start.y, kColour);
  int k = 1;
  // Holds the number of the first ray of the following ring. With rings of 8 and 16 rays it is 9;
  // on reaching ray 9 the first ring is closed and the value becomes 25, the central ray, which
  // the loop leaves out. The last ring is therefore closed after the loop.
  int32_t nextRingStart = grid.pointsPerRing[1] + 1;  // E(1) + 1
  for (int32_t r = 2; r <= grid.totalRays - 1; ++r) {
    const LandingPoint point = readLandingPoint(machine, state.run, r, 43, 44);
    if (r == nextRingStart) {
      screen.lineTo(start.x, start.y, kColour);
      start = point;
      screen.plot(start.x, start.y, kColour);
      if (k < grid.ringCount) nextRingStart += grid.pointsPerRing[++k];
    } else {
      screen.lineTo(point.x, point.y, kColour);
    }
  }
  screen.lineTo(start.x, start.y, kColour);
}

void showRadialsOutput(Machine& machine, ProgramState& state) {
  GraphicsScreen& screen = machine.graphics();
  const BundleGrid& grid = state.grid;
  const double a = state.optics.receiverHalfEdge;
  setDisplayViewport(screen);
  screen.setWorld(-a, -a, a, a);
  for (int32_t s = 1; s <= 8; ++s) {
    const LandingPoint centre = readLandingPoint(machine, state.run, grid.totalRays, 107, 108);
    screen.plot(centre.x, centre.y, kColour);
    int32_t before = 0;
    for (int k = 1; k <= grid.ringCount; ++k) {
      // Takes every eighth part of a ring, with before counting the rays of the inner rings. For
      // rings of 8 and 16 rays, s = 3 joins the centre to ray 3 and then to ray 3 * 2 + 8 = 14.
      const int32_t r = s * (grid.pointsPerRing[k] / 8) + before;
      const LandingPoint point = readLandingPoint(machine, state.run, r, 109, 110);
      screen.lineTo(point.x, point.y, kColour);
      before += grid.pointsPerRing[k];
    }
  }
}

}  // namespace pk
