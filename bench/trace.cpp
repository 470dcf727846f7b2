// The trace of the largest grid: fixed data, mirror 9, R = 10, N = 400, M = 1024 (351169 rays
// of 21 ray-surface steps each), on one thread in each kind of lanes, on two and on all
// threads. The whole run as a process is timed from outside (make bench).
#include <benchmark/benchmark.h>

#include <string>

#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/fixed_data.h"
#include "core/ray_batch.h"
#include "core/trace_plan.h"
#include "core/vector_lanes.h"
#include "core/worker_threads.h"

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
  const int used = pk::threadsFor(threads);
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

// The surface steps alone, without the plate and the bookkeeping of the passes: every ray of
// the largest grid through its 21 steps, kRayBatch lanes at a time, on one thread.
// args: lanes (0 widest, 1 portable).
void surfaceSteps(benchmark::State& state) {
  const pk::OpticsDataSet optics = pk::fixedData();
  const pk::TracePlan plan = pk::loadTracePlan(optics, kMirror);
  const pk::PupilPoints starts = pk::pupilPoints(pk::makeBundleGrid(10, 400, 1024));
  const bool avx2 = state.range(0) == 0 && pk::hasAvx2Lanes();
  const int rays = static_cast<int>(starts.x.size()) / pk::kRayBatch * pk::kRayBatch;
  constexpr int kVectors = pk::kRayBatch / 4;
  pk::RayLanes lanes;
  int16_t status[pk::kRayBatch];
  int failed = 0;
  for (auto _ : state) {
    for (int first = 0; first < rays; first += pk::kRayBatch) {
      for (int l = 0; l < pk::kRayBatch; ++l) {
        lanes.set(l, {starts.x[first + l], starts.y[first + l], 0, 0, 0, 1});
      }
      const int m = plan.reflectingSurface;
      for (int i = 1; i <= m; ++i) {
        failed += pk::stepLaneVectors(lanes, kVectors, plan.forward[i - 1], i == m, status, avx2);
      }
      for (const pk::SurfaceStep& step : plan.backward) {
        failed += pk::stepLaneVectors(lanes, kVectors, step, false, status, avx2);
      }
      for (const pk::SurfaceStep& step : plan.system) {
        failed += pk::stepLaneVectors(lanes, kVectors, step, false, status, avx2);
      }
      benchmark::DoNotOptimize(lanes.P1);
    }
  }
  const double vectorSteps = static_cast<double>(rays) / 4 * kStepsPerRay;
  state.counters["vector_steps"] =
      benchmark::Counter(vectorSteps, benchmark::Counter::kIsIterationInvariantRate);
  // The share of the batch steps in which some lane failed.
  state.counters["failing"] = static_cast<double>(failed) /
                              static_cast<double>(state.iterations()) / (vectorSteps / kVectors);
  state.SetLabel(avx2 ? "avx2" : "portable");
}
BENCHMARK(surfaceSteps)->ArgName("lanes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
