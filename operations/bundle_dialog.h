#pragma once
// The bundle dialog of a ray computation: radius, ring and point counts, the optional
// drawing of the grid, then the reflecting surface, the output form and the dimensioning.
#include "core/bundle_grid.h"
#include "core/optics_data_set.h"

namespace pk {

class Machine;

// Asks until every answer is valid (there is no way to cancel) and returns with the grid
// and the options set and the main screen background on the text screen.
void setUpBundle(Machine& machine, const OpticsDataSet& optics, BundleGrid& grid,
                 RunOptions& options);
void askRunOptions(Machine& machine, const OpticsDataSet& optics, RunOptions& options);

}  // namespace pk
