// The detector image of the largest run: fixed data, mirror 9, R = 10, N = 400, M = 1024
// (351169 rays), light along x through quartz, a Gaussian band of 31 samples around 550 nm
// (40 nm FWHM), 1024 x 1024 pixels; on two and on all hardware threads. The trace is done
// once before and timed apart (pureTrace in bench_trace).
#include <benchmark/benchmark.h>

#include <thread>

#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/detector_measurement.h"
#include "core/fixed_data.h"
#include "core/trace_plan.h"

namespace {

struct LargestRun {
  pk::OpticsDataSet optics = pk::fixedData();
  pk::BundleGrid grid = pk::makeBundleGrid(10, 400, 1024);
  pk::TracedBundle bundle = pk::traceBundle(pk::loadTracePlan(optics, 9), grid);
};

// args: threads (0: all).
void detectorImage(benchmark::State& state) {
  static const LargestRun run;
  pk::DetectorSetup setup;
  setup.spectrum = pk::Spectrum::gaussian(550, 40, 31);
  setup.crystal = "quartz";
  setup.frame = {1024, 45};
  setup.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const pk::DetectorMeasurement measured =
        pk::measureDetector({run.optics, run.grid, run.bundle}, setup);
    benchmark::DoNotOptimize(measured.intensity.data());
  }
  state.SetLabel("31 samples, 1024 x 1024 pixels; the trace apart (bench_trace pureTrace)");
  state.counters["rays"] = run.grid.totalRays;
  state.counters["threads"] = state.range(0) == 0
                                  ? static_cast<double>(std::thread::hardware_concurrency())
                                  : static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(detectorImage)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
