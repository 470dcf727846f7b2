#include "core/ray_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/raster.h"
#include "core/run_parameters.h"
#include "core/trace_plan.h"
#include "core/worker_threads.h"

namespace pk {
namespace {

void reportLosses(RunObserver& observer, std::vector<int16_t>::const_iterator first,
                  std::vector<int16_t>::const_iterator last) {
  for (; first != last; ++first) observer.rayLost(*first);
}

// A job of the run: on the run's pool where it has one, else on threads started for it alone.
void runJob(const RunSetup& setup, int count, const std::function<void(int)>& task) {
  if (setup.workers != nullptr) {
    setup.workers->run(count, task);
  } else {
    runTasks(setup.threads, count, task);
  }
}

// One per-ray field of the rays kept and the site of its writes.
struct PerRayField {
  int16_t file;
  const std::vector<float>& values;
  int16_t site;
};

// The per-ray fields of the rays kept, each in one transfer, side by side on the threads, in
// the order one ray's fields are written: its phase (when any ray reached the plate), its
// weight and its landing point. A failure is told of the first field in that order that
// failed; no field after it is begun once it failed, though on more threads some may have
// been written before.
void storeRays(DataFields& fields, const RunState& run, const TracedBundle& bundle,
               const RunSetup& setup) {
  std::vector<PerRayField> perRay;
  const auto& reached = bundle.plateReached;
  if (std::find(reached.begin(), reached.end(), 1) != reached.end()) {
    perRay.push_back({run.deltaFile, bundle.delta, site::rayStore::kDelta});
  }
  perRay.push_back({run.inullFile, bundle.weight, site::rayStore::kInull});
  perRay.push_back({run.xkoordFile, bundle.x, site::rayStore::kXkoord});
  perRay.push_back({run.ykoordFile, bundle.y, site::rayStore::kYkoord});
  std::vector<std::optional<FieldError>> failures(perRay.size());
  std::atomic<size_t> firstFailed{perRay.size()};
  runJob(setup, static_cast<int>(perRay.size()), [&](int t) {
    const auto f = static_cast<size_t>(t);
    if (f > firstFailed) return;
    try {
      fields.writeSingles(perRay[f].file, 1, perRay[f].values, perRay[f].site);
    } catch (const FieldError& failure) {
      failures[f] = failure;
      size_t known = firstFailed;
      while (f < known && !firstFailed.compare_exchange_weak(known, f)) {
      }
    }
  });
  for (const std::optional<FieldError>& failure : failures) {
    if (failure) throw *failure;
  }
}

// Every ray of the grid traced, then told of and stored as if each ray were traced and stored
// before the next: its losses, the end of its ring, its fields. The first overlap, if any,
// after the losses of the ray that met it. The losses of consecutive rays lie one after the
// other, so that a ring's come at once.
std::optional<SurfaceOverlap> replayTrace(DataFields& fields, const RunSetup& setup, RunState& run,
                                          const TracedBundle& bundle, RunObserver& observer) {
  const BundleGrid& grid = setup.grid;
  const std::vector<int32_t> ringEnds = lastRayOfRing(grid);
  const auto lossesBefore = [&](int32_t rays) {
    return bundle.losses.begin() + firstLossFrom(bundle, rays);
  };
  int32_t told = 0;
  for (int k = 1; k <= grid.ringCount && told < bundle.rayCount; ++k) {
    const int32_t last = std::min(ringEnds[k], bundle.rayCount);
    reportLosses(observer, lossesBefore(told), lossesBefore(last));
    told = last;
    if (last == ringEnds[k]) observer.ringFinished(k, last, grid.totalRays);
  }
  reportLosses(observer, lossesBefore(told), lossesBefore(bundle.rayCount));  // the central ray
  if (bundle.rayCount > 0) run.rayNumber = bundle.rayCount;
  storeRays(fields, run, bundle, setup);
  if (bundle.overlap) {
    run.rayNumber = bundle.rayCount + 1;
    reportLosses(observer, bundle.overlapRayLosses.begin(), bundle.overlapRayLosses.end());
    return bundle.overlap;
  }
  observer.traceFinished(grid.totalRays);
  return std::nullopt;
}

// The setup with the pool its steps run on: the caller's, else one started in `own` for this
// run alone.
RunSetup withWorkers(const RunSetup& setup, std::optional<WorkerPool>& own) {
  RunSetup pooled = setup;
  if (pooled.workers == nullptr) pooled.workers = &own.emplace(setup.threads);
  return pooled;
}

RunParameters parametersOfRun(const RunSetup& setup, double receiverHalfEdge) {
  const BundleGrid& grid = setup.grid;
  RunParameters p;
  p.bundleRadius = grid.bundleRadius;
  p.ringCount = grid.ringCount;
  p.outerRasterCount = grid.outerRasterCount;
  p.pointsPerRing = grid.pointsPerRing;
  p.totalRays = grid.totalRays;
  p.reflectingSurface = setup.options.reflectingSurface;
  p.receiverHalfEdge = receiverHalfEdge;
  p.rasterSize = kRasterSize;
  p.systemNumber = setup.optics.systemNumber;
  return p;
}

// The parameters are written before the trace starts; the receiver is the system's until
// the raster resizes it.
void startRun(DataFields& fields, const RunSetup& setup, const RunState& run,
              RunObserver& observer) {
  writeRunParameters(fields, run.parametFile, parametersOfRun(setup, kSystemReceiverHalfEdge));
  observer.traceStarted();
}

// The run after its trace, without the landing points of its display: the caller hands those
// over from the bundle.
RunOutcome finishRun(DataFields& fields, const RunSetup& setup, const TracedBundle& bundle,
                     RunState& run, RunObserver& observer) {
  RunOutcome outcome;
  outcome.receiverHalfEdge = kSystemReceiverHalfEdge;
  outcome.overlap = replayTrace(fields, setup, run, bundle, observer);
  if (outcome.overlap) return outcome;
  // Without the run's pool the raster is made on the calling thread: a stored run starts
  // threads for its per-ray writes alone (a pool of all threads for the raster cost Run.write
  // in Python more than it saved).
  WorkerPool alone(1);
  ConvertedRaster raster = convertToRaster(
      fields, {bundle.x, bundle.y, bundle.weight}, setup.grid.ringCount, setup.options.dimensioning,
      run, observer, setup.workers != nullptr ? *setup.workers : alone, setup.lanes);
  outcome.receiverHalfEdge = raster.receiverHalfEdge;
  outcome.raster = std::move(raster.cells);
  return outcome;
}

}  // namespace

void createRunFields(DataFields& fields, const BundleGrid& grid, RunState& run) {
  FileSystem& files = fields.fileSystem();
  for (const char* name : kPerRunFields) {
    const std::string path = dataFieldPath(run, name);
    if (files.exists(path)) files.removeFile(path);
  }
  // The phase raster is built from the per-ray fields when missing: the earlier run's goes too.
  files.removeFile(dataFieldPath(run, kPhrasterField));
  const int32_t rays = grid.totalRays;
  const auto perRay = [&](const char* name, int16_t site) {
    return fields.createWhole(dataFieldPath(run, name), ElementType::Single, rays, 1, site);
  };
  run.xkoordFile = perRay(kXkoordField, site::runStart::kCreateXkoord);
  run.ykoordFile = perRay(kYkoordField, site::runStart::kCreateYkoord);
  run.inullFile = perRay(kInullField, site::runStart::kCreateInull);
  run.parametFile = fields.create(dataFieldPath(run, kParametField), ElementType::Long,
                                  ParametLayout{grid.ringCount}.elementCount(), 1,
                                  site::runStart::kCreateParamet);
  run.deltaFile = perRay(kDeltaField, site::runStart::kCreateDelta);
}

namespace {

TracedBundle traceRun(const RunSetup& setup) {
  const TracePlan plan = loadTracePlan(setup.optics, setup.options.reflectingSurface);
  return traceBundle(plan, setup.grid, *setup.workers, setup.lanes, RayRecords::ForDataFields);
}

// The run after its trace, for a bundle that goes with it: the landing points are moved into
// the outcome, not copied (fresh pages for a copy cost the largest run on all threads about a
// tenth).
RunOutcome finishRunOf(DataFields& fields, const RunSetup& setup, TracedBundle bundle,
                       RunState& run, RunObserver& observer) {
  RunOutcome outcome = finishRun(fields, setup, bundle, run, observer);
  if (!outcome.overlap) {
    outcome.x = std::move(bundle.x);
    outcome.y = std::move(bundle.y);
  }
  return outcome;
}

// createRunFields on a thread of its own while the rays are traced; at once where no thread
// can be started. (Not std::async: where threads cannot be started, as in the browser's
// single-threaded build, std::async neither throws nor returns.)
class FieldsCreatedAside {
 public:
  FieldsCreatedAside(DataFields& fields, const BundleGrid& grid, RunState& run) {
    const auto create = [this, &fields, &grid, &run] {
      try {
        createRunFields(fields, grid, run);
      } catch (...) {
        failure_ = std::current_exception();
      }
    };
    try {
      thread_ = std::thread(create);
    } catch (const std::system_error&) {
      create();
    }
  }
  FieldsCreatedAside(const FieldsCreatedAside&) = delete;
  FieldsCreatedAside& operator=(const FieldsCreatedAside&) = delete;
  ~FieldsCreatedAside() {
    if (thread_.joinable()) thread_.join();
  }

  // Returns once the fields are made; throws what making them threw.
  void wait() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace

RunOutcome computeRun(DataFields& fields, const RunSetup& given, RunState& run,
                      RunObserver& observer) {
  std::optional<WorkerPool> ownWorkers;
  const RunSetup setup = withWorkers(given, ownWorkers);
  startRun(fields, setup, run, observer);
  return finishRunOf(fields, setup, traceRun(setup), run, observer);
}

RunOutcome computeRunIntoNewFields(DataFields& fields, const RunSetup& given, RunState& run,
                                   RunObserver& observer) {
  FieldsCreatedAside created(fields, given.grid, run);
  std::optional<WorkerPool> ownWorkers;
  const RunSetup setup = withWorkers(given, ownWorkers);
  TracedBundle bundle = traceRun(setup);
  created.wait();
  startRun(fields, setup, run, observer);
  return finishRunOf(fields, setup, std::move(bundle), run, observer);
}

RunOutcome storeRun(DataFields& fields, const RunSetup& setup, const TracedBundle& bundle,
                    RunState& run, RunObserver& observer) {
  startRun(fields, setup, run, observer);
  return finishRun(fields, setup, bundle, run, observer);
}

SummaryValues summaryOfRun(const RunSetup& setup, double receiverHalfEdge) {
  return parametersOfRun(setup, receiverHalfEdge).summary();
}

}  // namespace pk
