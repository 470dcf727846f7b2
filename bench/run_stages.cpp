// Where the time of the largest run goes (fixed data, mirror 9, R = 10, N = 400, M = 1024,
// receiver resized), on one, two and all threads: the data fields deleted and created anew,
// the trace, the reports told in ray order (merge), the per-ray fields written, the raster, and all
// of it. Each stage is timed alone inside 30 whole runs into one data directory; the process around
// a run (start and exit) is timed from outside (make bench).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/ray_run.h"
#include "core/trace_plan.h"
#include "core/worker_threads.h"

namespace pk {
namespace {

using Clock = std::chrono::steady_clock;

enum Stage { kFields, kTrace, kMerge, kWrites, kRaster, kWhole, kStageCount };
const char* const kStageNames[kStageCount] = {"fields", "trace",  "merge",
                                              "writes", "raster", "whole run"};

// The moments a stored run passes: the reports begin, every ring is told, every ray is
// stored, the raster begins.
class StageClock : public RunObserver {
 public:
  Clock::time_point started, ringsTold, stored, conversion;
  void traceStarted() override { started = Clock::now(); }
  void ringFinished(int /*k*/, int32_t raysDone, int32_t totalRays) override {
    if (raysDone + 1 == totalRays) ringsTold = Clock::now();
  }
  void traceFinished(int32_t /*totalRays*/) override { stored = Clock::now(); }
  void conversionStarted() override { conversion = Clock::now(); }
};

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string makeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// args: stage, threads (0: all).
void runStage(benchmark::State& state) {
  const auto stage = static_cast<Stage>(state.range(0));
  const OpticsDataSet optics = fixedData();
  const BundleGrid grid = makeBundleGrid(10, 400, 1024);
  RunOptions options;
  options.reflectingSurface = 9;
  options.dimensioning = Dimensioning::Resize;
  WorkerPool workers(static_cast<int>(state.range(1)));
  const RunSetup setup{optics, grid, options, workers.threads(), LanePath::Widest, &workers};
  const std::string directory = makeDirectory();
  for (auto _ : state) {
    DataFields fields(directory);
    RunState run;
    run.dataDirectory = dataDirectoryOf(directory);
    const Clock::time_point start = Clock::now();
    createRunFields(fields, grid, run);
    const Clock::time_point created = Clock::now();
    const TracedBundle bundle = traceBundle(loadTracePlan(optics, options.reflectingSurface), grid,
                                            workers, setup.lanes, RayRecords::ForDataFields);
    const Clock::time_point traced = Clock::now();
    StageClock clock;
    storeRun(fields, setup, bundle, run, clock);
    const Clock::time_point end = Clock::now();
    fields.files().closeAll();
    const double times[kStageCount] = {seconds(start, created),
                                       seconds(created, traced),
                                       seconds(clock.started, clock.ringsTold),
                                       seconds(clock.ringsTold, clock.stored),
                                       seconds(clock.conversion, end),
                                       seconds(start, end)};
    state.SetIterationTime(times[stage]);
  }
  std::filesystem::remove_all(directory);
  state.SetLabel(kStageNames[stage]);
}
BENCHMARK(runStage)
    ->ArgNames({"stage", "threads"})
    ->ArgsProduct({{kFields, kTrace, kMerge, kWrites, kRaster, kWhole}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

}  // namespace
}  // namespace pk
