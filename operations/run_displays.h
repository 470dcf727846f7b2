#pragma once
// What a ray computation shows after it: the summary block and the chosen display, drawn in
// the viewport (326, 166)-(594, 434) inside a white frame from the run's rays and raster in
// memory, as its fields hold them.
#include <cstdint>
#include <vector>

#include "core/bundle_grid.h"
#include "core/computation_summary.h"
#include "core/raster_maps.h"

namespace pk {

class Machine;
struct RunOutcome;

// The landing points of a run's rays, ray r at index r - 1 (the central ray last).
struct LandingPoints {
  const std::vector<float>& x;
  const std::vector<float>& y;
};

struct RunResultView {
  const BundleGrid& grid;
  const RunOutcome& outcome;  // the landing points, the raster and the receiver
  SummaryValues summary;
  OutputForm form = OutputForm::None;
};

// Clears the graphics screen, prints the summary and draws the display of the output form.
void showRunResult(Machine& machine, const RunResultView& result);

void showPointsOutput(Machine& machine, const RasterMap& raster);
void showRingsOutput(Machine& machine, const BundleGrid& grid, const LandingPoints& points,
                     double halfEdge);
void showRadialsOutput(Machine& machine, const BundleGrid& grid, const LandingPoints& points,
                       double halfEdge);

}  // namespace pk
