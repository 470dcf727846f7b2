// The ray computation at its largest grid: fixed data, mirror 9, R = 10, N = 400, M = 1024
// (351169 rays of 21 ray-surface steps each). The pure trace per ray-surface step, on one
// thread in each kind of lanes and on all threads, and a whole polariskop-cli run into a data
// directory on disk (trace, per-ray fields, raster, files closed) on 1, 2 and all threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/fixed_data.h"
#include "core/surface_trace.h"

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
  // Ray-surface steps per second (of all threads together).
  state.counters["steps"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate);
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

// The command as a user runs it, timed from outside; args: threads (0: all), dimensioning
// (0 "e", 1 "r").
void wholeCliRun(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-trace-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dimensioning = state.range(1) == 0 ? "e" : "r";
  const int threads = state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                          : static_cast<int>(state.range(0));
  const std::string command = std::string(POLARISKOP_CLI) +
                              " run --fixed --radius 10 --rings 400 --outer 1024 --mirror 9"
                              " --dim " +
                              dimensioning + " --threads " + std::to_string(threads) + " --out " +
                              pattern + " > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the run failed");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove_all(pattern);
  state.SetLabel("--dim " + dimensioning + " --threads " + std::to_string(threads));
}
BENCHMARK(wholeCliRun)
    ->ArgNames({"threads", "dim_r"})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({0, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
