#pragma once
// A run in memory as the module keeps it, for the parts of the module that measure it.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/optics_data_set.h"

namespace pk::python {

// Where each ray starts: the weight it starts with, its ring and its point on the ring.
struct RayStarts {
  std::vector<float> weights;
  std::vector<int16_t> rings, points;
};

// A run in memory: what its data directory holds, ray by ray, and how it was set up.
struct Run {
  OpticsDataSet optics;     // a stored run keeps only the system number of its data set
  bool opticsKnown = true;  // false for a stored run read without its data set
  BundleGrid grid;
  RunOptions options;
  TracedBundle bundle;
  // Made when first asked for (with the interpreter lock held): no run needs them.
  mutable std::shared_ptr<const RayStarts> starts;
  double receiverHalfEdge = 0;  // after the dimensioning
  // A stored run whose receiver neither dimensioning gives (its raster came from elsewhere)
  // cannot be written again as a run.
  bool writable = true;
};

}  // namespace pk::python
