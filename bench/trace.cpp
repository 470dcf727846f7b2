// The trace of the largest grid: fixed data, mirror 9, R = 10, N = 400, M = 1024 (351169 rays
// of 21 ray-surface steps each), on one thread in each kind of lanes, on two and on all
// threads. The whole run as a process is timed from outside (make bench).
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/fixed_data.h"
#include "core/trace_plan.h"

namespace {

constexpr int16_t kMirror = 9;
constexpr int kStepsPerRay = 9 + 3 + 9;  // forward 1..9, back 8..6, system 10..18

// args: threads (0: all), lanes (0 widest, 1 portable, 2 one ray at a time).
void pureTrace(benchmark::State& state) {
  const pk::OpticsDataSet optics = pk::fixedData();
  const pk::BundleGrid grid = pk::makeBundleGrid(10, 400, 1024);
  const int threads = static_cast<int>(state.range(0));
  const auto lanes = static_cast<pk::LanePath>(state.range(1));
  for (auto _ : state) {
    // As the run does it: the surface constants once, then every ray.
    const pk::TracePlan plan = pk::loadTracePlan(optics, kMirror);
    const pk::TracedBundle bundle = pk::traceBundle(plan, grid, threads, lanes);
    benchmark::DoNotOptimize(bundle.x.data());
  }
  const double steps = static_cast<double>(grid.totalRays) * kStepsPerRay;
  state.counters["rays"] = grid.totalRays;
  // Ray-surface steps per second, of all threads together and per thread.
  const int used = threads == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : threads;
  state.counters["steps"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["per_thread"] =
      benchmark::Counter(steps / used, benchmark::Counter::kIsIterationInvariantRate);
  const char* lanesName[] = {"widest", "portable", "one ray"};
  state.SetLabel(std::string(lanesName[state.range(1)]) + (pk::hasAvx2Lanes() ? " (avx2)" : ""));
}
BENCHMARK(pureTrace)
    ->ArgNames({"threads", "lanes"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
