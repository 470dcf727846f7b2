#pragma once
// What a ray computation shows after it: the summary block and the chosen display, drawn in
// the viewport (326, 166)-(594, 434) inside a white frame from the run's open fields.
#include <cstdint>

#include "core/bundle_grid.h"
#include "core/computation_summary.h"
#include "core/run_directory.h"

namespace pk {

class Machine;

struct RunResultView {
  const BundleGrid& grid;
  const RunState& run;  // the open fields of the run
  double receiverHalfEdge = 0;
  SummaryValues summary;
  OutputForm form = OutputForm::None;
};

// Clears the graphics screen, prints the summary and draws the display of the output form.
void showRunResult(Machine& machine, const RunResultView& result);

void showPointsOutput(Machine& machine, int16_t rasterFile, int32_t n);
void showRingsOutput(Machine& machine, const BundleGrid& grid, const RunState& run,
                     double halfEdge);
void showRadialsOutput(Machine& machine, const BundleGrid& grid, const RunState& run,
                       double halfEdge);

}  // namespace pk
