#include "operations/run_displays.h"

#include <algorithm>

#include "core/bundle_grid.h"
#include "core/data_field.h"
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

// Site numbers of the reads of the displays.
constexpr int16_t kSitePointCell = 103;
constexpr int16_t kSiteFirstRingX = 41, kSiteFirstRingY = 42;
constexpr int16_t kSiteRingX = 43, kSiteRingY = 44;
constexpr int16_t kSiteCentreX = 107, kSiteCentreY = 108;
constexpr int16_t kSiteRadialX = 109, kSiteRadialY = 110;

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
      const float c = machine.dataFields().readSingle2D(rasterFile, n, i, j, kSitePointCell);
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
  LandingPoint start =
      readLandingPoint(machine.dataFields(), run, 1, kSiteFirstRingX, kSiteFirstRingY);
  screen.plot(start.x, start.y, kColour);
  for (const RingRange ring : RingRanges(grid)) {
    for (int32_t r = std::max(ring.firstRay, 2); r <= ring.lastRay(); ++r) {
      const LandingPoint point =
          readLandingPoint(machine.dataFields(), run, r, kSiteRingX, kSiteRingY);
      if (r == ring.firstRay) {
        screen.lineTo(start.x, start.y, kColour);
        start = point;
        screen.plot(start.x, start.y, kColour);
      } else {
        screen.lineTo(point.x, point.y, kColour);
      }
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
        readLandingPoint(machine.dataFields(), run, grid.totalRays, kSiteCentreX, kSiteCentreY);
    screen.plot(centre.x, centre.y, kColour);
    int32_t before = 0;
    for (int k = 1; k <= grid.ringCount; ++k) {
      const int32_t r = s * (grid.pointsPerRing[k] / 8) + before;
      const LandingPoint point =
          readLandingPoint(machine.dataFields(), run, r, kSiteRadialX, kSiteRadialY);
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
