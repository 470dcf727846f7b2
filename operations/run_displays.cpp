/*
 * Shows the result of a finished run beside its summary, in the output form chosen for it.
 * showRunResult clears the screen, prints the summary and calls one display. Points, rings and
 * radials share one viewport and set their own world coordinates in it, while the intensity
 * picture is drawn elsewhere.
 */
#include "operations/run_displays.h"

#include <algorithm>

#include "core/bundle_grid.h"
#include "core/ray_run.h"
#include "operations/intensity_image.h"
#include "platform/machine.h"
#include "ui/summary_block.h"

namespace pk {
namespace {

constexpr int kColour = 15;
// Cells at or below this value (2e-28 as a float) are not drawn as points; the central
// ray's weight alone stays below it.
constexpr float kPointThreshold = 2e-28f;

// Both sides span 268 pixels (594 - 326 and 434 - 166), so a square receiver has the same scale in
// both directions.
void setDisplayViewport(GraphicsScreen& screen) {
  screen.setViewport(326, 166, 594, 434, kColour);
}

struct LandingPoint {
  float x = 0;
  float y = 0;
};
// Rays are numbered from 1 and stored from index 0; ray 0 would wrap to a huge index.
LandingPoint landingOf(const LandingPoints& points, int32_t ray) {
  return {points.x[static_cast<size_t>(ray) - 1], points.y[static_cast<size_t>(ray) - 1]};
}

}  // namespace

void showPointsOutput(Machine& machine, const RasterMap& raster) {
  GraphicsScreen& screen = machine.graphics();
  const int32_t n = raster.n;
  setDisplayViewport(screen);
  screen.setWorld(1, 1, n, n);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      if (raster.at(i, j) > kPointThreshold) screen.plot(i, j, kColour);
    }
  }
}

// Joins the landing points of each ring to a closed polygon. The first ray of the next ring
// triggers the line back to the old start and becomes the new one; the last ring is closed after
// the loop. Ray 1 is plotted beforehand, so the loop begins at ray 2.
void showRingsOutput(Machine& machine, const BundleGrid& grid, const LandingPoints& points,
                     double halfEdge) {
  GraphicsScreen& screen = machine.graphics();
  const double a = static_cast<float>(halfEdge);
  setDisplayViewport(screen);
  screen.setWorld(-a, -a, a, a);
  LandingPoint start = landingOf(points, 1);
  screen.plot(start.x, start.y, kColour);
  for (const RingRange ring : RingRanges(grid)) {
    for (int32_t r = std::max(ring.firstRay, 2); r <= ring.lastRay(); ++r) {
      const LandingPoint point = landingOf(points, r);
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

// Draws eight lines from the centre outwards, taking every eighth part of each ring. The central
// ray is the last one stored.
void showRadialsOutput(Machine& machine, const BundleGrid& grid, const LandingPoints& points,
                       double halfEdge) {
  GraphicsScreen& screen = machine.graphics();
  const double a = halfEdge;
  setDisplayViewport(screen);
  screen.setWorld(-a, -a, a, a);
  for (int32_t s = 1; s <= 8; ++s) {
    const LandingPoint centre = landingOf(points, grid.totalRays);
    screen.plot(centre.x, centre.y, kColour);
    int32_t before = 0;
    for (int k = 1; k <= grid.ringCount; ++k) {
      // before counts the rays of the inner rings. With rings of 16 and 24 points, s = 3 picks ray
      // 6 and then 3 * 3 + 16 = 25.
      const int32_t r = s * (grid.pointsPerRing[k] / 8) + before;
      const LandingPoint point = landingOf(points, r);
      screen.lineTo(point.x, point.y, kColour);
      before += grid.pointsPerRing[k];
    }
  }
}

void showRunResult(Machine& machine, const RunResultView& result) {
  machine.clearScreen();
  printComputationSummary(machine, result.summary);
  const RunOutcome& outcome = result.outcome;
  switch (result.form) {
    case OutputForm::Points:
      showPointsOutput(machine, outcome.raster);
      break;
    case OutputForm::Intensity:
      drawIntensityImage(machine, outcome.raster);
      break;
    case OutputForm::Rings:
      showRingsOutput(machine, result.grid, {outcome.x, outcome.y}, outcome.receiverHalfEdge);
      break;
    case OutputForm::Radials:
      showRadialsOutput(machine, result.grid, {outcome.x, outcome.y}, outcome.receiverHalfEdge);
      break;
    case OutputForm::None:
      break;
  }
}

}  // namespace pk
