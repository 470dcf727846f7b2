#pragma once
// The ray computation without its screen: the run's data fields and parameters, every ray of
// the grid and the central ray, then the raster. The interactive run, polariskop-cli run and
// any binding all go through here; what happens on the way is told to a RunObserver.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/computation_summary.h"
#include "core/optics_data_set.h"
#include "core/raster_maps.h"
#include "core/run_directory.h"
#include "core/trace_outcome.h"

namespace pk {

class DataFields;
class WorkerPool;

// What the computation tells while it runs, in the order it happens.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The run's parameters are written; the rays come next.
  virtual void traceStarted() {}
  // A ray of the return pass got lost with this status.
  virtual void rayLost(int16_t /*status*/) {}
  // Ring k is finished: raysDone of totalRays rays are traced.
  virtual void ringFinished(int /*k*/, int32_t /*raysDone*/, int32_t /*totalRays*/) {}
  // Every ray is traced, the central ray included.
  virtual void traceFinished(int32_t /*totalRays*/) {}
  // raster.dat is created; the conversion begins.
  virtual void conversionStarted() {}
  // The receiver is resized to the farthest landing point: its start, then the new half edge.
  virtual void resizingStarted() {}
  virtual void receiverResized(double /*halfEdge*/) {}
  // The ray weights go into the raster cells.
  virtual void accumulationStarted() {}
  // Every cell is divided by the largest cell value max (only when max > 0).
  virtual void normalisationStarted(float /*max*/) {}
};

// The whole run: its data set, grid and options, and how it is computed: on how many threads
// (0: one per processor it may run on) and in which lanes. Every choice gives the same files
// and reports. A computed run starts its threads once for all its steps, unless the caller
// brings a pool of them (started before, kept for many runs): its steps then run on the
// pool's threads and start none.
struct RunSetup {
  const OpticsDataSet& optics;
  const BundleGrid& grid;
  const RunOptions& options;
  int threads = 0;
  LanePath lanes = LanePath::Widest;
  WorkerPool* workers = nullptr;
};

struct RunOutcome {
  // A surface overlap ends the run where it happened: the rays before it are stored.
  std::optional<SurfaceOverlap> overlap;
  // The receiver half edge the run ends with: 120 for the trace, the resized one after
  // dimensioning r. The data set takes it over.
  double receiverHalfEdge = 0;
  // What the run's display shows, as the fields hold it (empty after an overlap): the landing
  // points, ray r at index r - 1, and the raster.
  std::vector<float> x;
  std::vector<float> y;
  RasterMap raster;
};

// Every raster conversion starts from the receiver of the system surfaces.
inline constexpr double kSystemReceiverHalfEdge = 120;

// The run's data fields in the data directory of run: an earlier run's per-ray fields are
// deleted and the five new ones created for the grid (raster.dat stays until the raster
// replaces it). The four the run writes whole are only allocated, not written with zeros.
void createRunFields(DataFields& fields, const BundleGrid& grid, RunState& run);

// Computes the run into the fields createRunFields opened. Data field errors throw
// FieldError with the site of the failing step; the fields stay open in run for the caller
// to show and close.
RunOutcome computeRun(DataFields& fields, const RunSetup& setup, RunState& run,
                      RunObserver& observer);

// createRunFields and computeRun in one, for a caller with nothing to do between them: the
// fields are made on a thread of their own while the rays are traced, which needs none of
// them. The same fields, reports and outcome; a failure to make the fields is thrown as
// createRunFields throws it, before anything is told.
RunOutcome computeRunIntoNewFields(DataFields& fields, const RunSetup& setup, RunState& run,
                                   RunObserver& observer);

// The same run for rays traced before with traceBundle on the setup's grid: the fields,
// reports and outcome computeRun gives, but for the landing points, which stay the bundle's
// (the outcome's x and y are left empty: a copy of them costs fresh pages no caller needs).
RunOutcome storeRun(DataFields& fields, const RunSetup& setup, const TracedBundle& bundle,
                    RunState& run, RunObserver& observer);

// The computation summary of a run (after any resizing, with that half edge).
SummaryValues summaryOfRun(const RunSetup& setup, double receiverHalfEdge);

}  // namespace pk
