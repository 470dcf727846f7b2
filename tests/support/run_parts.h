#pragma once
// The parts of the program state that a run reads and sets, and that the operations receive:
// the data set, the bundle grid, the run options and the run.
#include "core/bundle_grid.h"
#include "core/optics_data_set.h"
#include "core/run_directory.h"

namespace pk::test {

// As the program holds them before its start-up: each part as constructed.
struct RunParts {
  OpticsDataSet optics;
  BundleGrid grid;
  RunOptions options;
  RunState run;
};

}  // namespace pk::test
