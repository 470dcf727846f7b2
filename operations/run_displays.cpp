#include "operations/run_displays.h"

#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/raster.h"
#include "operations/intensity_image.h"
#include "platform/machine.h"
#include "ui/summary_block.h"

namespace pk {
namespace {

constexpr int kColour = 15;
// Cells at or below this value (2e-28 as a float) are not drawn as points; the central
// ray's weight alone stays below it.
constexpr float kPointThreshold = 2e-28f;


void setDisplayViewport(GraphicsScreen& screen) {
  screen.setViewport(326, 166, 594, 434, kColour);
}

}  // namespace

void showPointsOutput(Machine& machine, int16_t rasterFile, int32_t n) {
  GraphicsScreen& screen = machine.graphics();
  setDisplayViewport(screen);
  screen.setWorld(1, 1, n, n);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      const float c =
          machine.dataFields().readSingle2D(rasterFile, n, i, j, site::runDisplay::kPointCell);
      if (c > kPointThreshold) screen.plot(i, j, kColour);
    }
  }
}

void showRingsOutput(Machine& machine, const BundleGrid& grid, const RunState& run,
                     double halfEdge) {
  GraphicsScreen& screen = machine.graphics();
  const double a = static_cast<float>(halfEdge);
  setDisplayViewport(screen);
  screen.setWorld(-a, -a, a, a);
  LandingPoint start = readLandingPoint(machine.dataFields(), run, 1, site::runDisplay::kFirstRingX,
                                        site::runDisplay::kFirstRingY);
  screen.plot(start.x, start.y, kColour);
  int k = 1;
  int32_t nextRingStart = grid.pointsPerRing[1] + 1;  // E(1) + 1
  for (int32_t r = 2; r <= grid.totalRays - 1; ++r) {
    const LandingPoint point = readLandingPoint(machine.dataFields(), run, r,
                                                site::runDisplay::kRingX, site::runDisplay::kRingY);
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

void showRadialsOutput(Machine& machine, const BundleGrid& grid, const RunState& run,
                       double halfEdge) {
  GraphicsScreen& screen = machine.graphics();
  const double a = halfEdge;
  setDisplayViewport(screen);
  screen.setWorld(-a, -a, a, a);
  for (int32_t s = 1; s <= 8; ++s) {
    const LandingPoint centre =
        readLandingPoint(machine.dataFields(), run, grid.totalRays, site::runDisplay::kCentreX,
                         site::runDisplay::kCentreY);
    screen.plot(centre.x, centre.y, kColour);
    int32_t before = 0;
    for (int k = 1; k <= grid.ringCount; ++k) {
      const int32_t r = s * (grid.pointsPerRing[k] / 8) + before;
      const LandingPoint point = readLandingPoint(
          machine.dataFields(), run, r, site::runDisplay::kRadialX, site::runDisplay::kRadialY);
      screen.lineTo(point.x, point.y, kColour);
      before += grid.pointsPerRing[k];
    }
  }
}

void showRunResult(Machine& machine, const RunResultView& result) {
  machine.clearScreen();
  printComputationSummary(machine, result.summary);
  switch (result.form) {
    case OutputForm::Points:
      showPointsOutput(machine, result.run.rasterFile, kRasterSize);
      break;
    case OutputForm::Intensity:
      drawIntensityImage(machine, result.run.rasterFile, kRasterSize);
      break;
    case OutputForm::Rings:
      showRingsOutput(machine, result.grid, result.run, result.receiverHalfEdge);
      break;
    case OutputForm::Radials:
      showRadialsOutput(machine, result.grid, result.run, result.receiverHalfEdge);
      break;
    case OutputForm::None:
      break;
  }
}

}  // namespace pk
