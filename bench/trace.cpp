// The ray computation at its largest grid: fixed data, mirror 9, R = 10, N = 400, M = 1024
// (351169 rays of 21 ray-surface steps each). The pure trace per ray-surface step, and a
// whole polariskop-cli run into a data directory on disk (trace, per-ray fields, raster,
// files closed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/bundle_grid.h"
#include "core/fixed_data.h"
#include "core/surface_trace.h"

namespace {

constexpr int16_t kMirror = 9;
constexpr int kStepsPerRay = 9 + 3 + 9;  // forward 1..9, back 8..6, system 10..18

void pureTrace(benchmark::State& state) {
  const pk::OpticsDataSet optics = pk::fixedData();
  const pk::BundleGrid grid = pk::makeBundleGrid(10, 400, 1024);
  for (auto _ : state) {
    // As the run does it: the surface constants once, then ring by ring in batches.
    const pk::TracePlan plan = pk::loadTracePlan(optics, kMirror);
    pk::RayBatch batch(plan);
    double sum = 0;
    for (int k = 1; k <= grid.ringCount; ++k) {
      const int16_t points = grid.pointsPerRing[k];
      const double rk = std::sqrt(static_cast<double>(k) / grid.ringCount) * grid.bundleRadius;
      const double beta = pk::kTwoPi / points;
      const float w = static_cast<float>(grid.pointsPerRing[1]) / points;
      for (int j = 1; j <= points; j += pk::kRayBatch) {
        for (int l = 0; l < pk::kRayBatch; ++l) {
          const double phi = (j + l) * beta;
          batch.rays[l] = pk::RayState{};
          batch.rays[l].P1 = std::cos(phi) * rk;
          batch.rays[l].P2 = std::sin(phi) * rk;
          batch.weights[l] = w;
        }
        batch.trace(true);
        for (int l = 0; l < pk::kRayBatch; ++l) {
          const pk::TraceResult result = batch.finish(l, nullptr);
          sum += batch.rays[l].P1 + batch.rays[l].P2 + batch.weights[l] + result.delta;
        }
      }
    }
    pk::RayState central;
    float weight = pk::kCentralRayWeight;
    pk::traceRay(plan, central, weight, false, nullptr);
    benchmark::DoNotOptimize(sum);
  }
  const double steps = static_cast<double>(grid.totalRays) * kStepsPerRay;
  state.counters["rays"] = grid.totalRays;
  // Seconds per ray-surface step (shown with its SI prefix, n for nanoseconds).
  state.counters["per_step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(pureTrace)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The command as a user runs it, timed from outside; args: 0 "e" dimensioning, 1 "r".
void wholeCliRun(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-trace-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dimensioning = state.range(0) == 0 ? "e" : "r";
  const std::string command = std::string(POLARISKOP_CLI) +
                              " run --fixed --radius 10 --rings 400 --outer 1024 --mirror 9"
                              " --output p --dim " +
                              dimensioning + " --out " + pattern + " > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the run failed");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove_all(pattern);
  state.SetLabel("--dim " + dimensioning);
}
BENCHMARK(wholeCliRun)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
