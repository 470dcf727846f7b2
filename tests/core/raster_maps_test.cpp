// Rasters from the rays in memory: the same cells as raster.dat and phraster.dat of the run
// that wrote the rays, at 101 cells, and the same rules at any size.
#include "core/raster_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/phase_raster.h"
#include "core/raster.h"
#include "core/ray_run.h"
#include "core/receiver_cells.h"
#include "core/run_parameters.h"
#include "core/trace_plan.h"
#include "core/worker_threads.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

struct Configuration {
  float radius;
  int16_t rings, outer, mirror;
  Dimensioning dimensioning;
  double plateTilt, plateAzimuth;  // degrees
  int tiltedSurface;               // 0: none; else tilted by 2 degrees at 40
  int narrowedSurface;             // 0: none; else a free diameter of 1 mm
};

const Configuration kConfigurations[] = {
    {5, 10, 64, 9, Dimensioning::Resize, 0, 0, 0, 0},
    {5, 10, 64, 9, Dimensioning::Keep, 0, 0, 0, 0},
    {10, 40, 512, 6, Dimensioning::Resize, 4, 30, 0, 0},
    {7.5, 25, 256, 7, Dimensioning::Keep, 2, 300, 4, 0},
    {7.5, 25, 256, 9, Dimensioning::Resize, 0, 0, 6, 0},
    {5, 20, 256, 9, Dimensioning::Resize, 0, 0, 0, 7},
    {1, 1, 16, 8, Dimensioning::Resize, 0, 0, 0, 0},
};

OpticsDataSet opticsOf(const Configuration& c) {
  OpticsDataSet optics = fixedData();
  setPlateTilt(optics, c.plateTilt);
  setPlateAzimuth(optics, c.plateAzimuth);
  if (c.tiltedSurface != 0) {
    setTilt(optics, c.tiltedSurface, 2);
    setAzimuth(optics, c.tiltedSurface, 40);
  }
  if (c.narrowedSurface != 0) optics.fh[c.narrowedSurface] = squaredHalfDiameter(1);
  return optics;
}

// A run of the configuration written into the directory, and its traced rays.
struct WrittenRun {
  TracedBundle bundle;
  RunOutcome outcome;
  int16_t ringCount = 0;
};

WrittenRun writeRun(const Configuration& c, const std::string& directory) {
  const OpticsDataSet optics = opticsOf(c);
  const BundleGrid grid = makeBundleGrid(c.radius, c.rings, c.outer);
  RunOptions options;
  options.reflectingSurface = c.mirror;
  options.dimensioning = c.dimensioning;
  WrittenRun written;
  written.bundle = traceBundle(loadTracePlan(optics, c.mirror), grid);
  written.ringCount = c.rings;
  DataFields fields(directory);
  RunState run;
  run.dataDirectory = directory;
  RunObserver quiet;
  createRunFields(fields, grid, run);
  written.outcome = computeRun(fields, {optics, grid, options}, run, quiet);
  fields.files().closeAll();
  return written;
}

// Cell (i, j) of an n x n field file, record n j + i (0 behind the end).
float storedCell(const std::string& bytes, int32_t n, int32_t i, int32_t j) {
  const size_t at = (static_cast<size_t>(n) * j + i - 1) * 4;
  float value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void expectSameCells(const RasterMap& map, const std::string& fieldBytes) {
  int differing = 0;
  for (int32_t i = 1; i <= map.n; ++i) {
    for (int32_t j = 1; j <= map.n; ++j) {
      const float stored = storedCell(fieldBytes, map.n, i, j);
      const float inMemory = map.at(i, j);
      differing += std::memcmp(&stored, &inMemory, 4) != 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(RasterMaps, At101CellsTheyAreTheFieldsOfTheRun) {
  for (const Configuration& c : kConfigurations) {
    SCOPED_TRACE(testing::Message() << "R " << c.radius << " N " << c.rings << " m " << c.mirror);
    test::ScratchDirectory dir;
    const WrittenRun written = writeRun(c, dir.path());
    ASSERT_FALSE(written.outcome.overlap);
    const TracedBundle& b = written.bundle;
    const double a = written.outcome.receiverHalfEdge;
    if (c.dimensioning == Dimensioning::Resize) {
      EXPECT_EQ(resizedHalfEdge(b.x, b.y), a);
    }
    const IntensitySums sums = intensitySums(b.x, b.y, b.weight, a, kRasterSize);
    EXPECT_GT(sums.max, 0);
    expectSameCells(normalisedIntensity(sums), test::fileBytes(dir.file("raster.dat")));

    DataFields fields(dir.path());
    RunState run;
    run.dataDirectory = dir.path();
    run.parametFile = fields.open(dir.file("paramet.dat"), 4);
    buildPhaseRaster(fields, run, readPhaseRasterSource(fields, run, written.ringCount),
                     kRasterSize);
    fields.files().closeAll();
    expectSameCells(phaseMap(b.x, b.y, b.delta, a, kRasterSize),
                    test::fileBytes(dir.file("phraster.dat")));
  }
}

TEST(RasterMaps, RunStoredFromTracedRaysIsTheComputedRun) {
  for (const Configuration& c : kConfigurations) {
    test::ScratchDirectory computed, stored;
    const WrittenRun written = writeRun(c, computed.path());
    const OpticsDataSet optics = opticsOf(c);
    const BundleGrid grid = makeBundleGrid(c.radius, c.rings, c.outer);
    RunOptions options;
    options.reflectingSurface = c.mirror;
    options.dimensioning = c.dimensioning;
    DataFields fields(stored.path());
    RunState run;
    run.dataDirectory = stored.path();
    RunObserver quiet;
    createRunFields(fields, grid, run);
    const RunOutcome outcome =
        storeRun(fields, {optics, grid, options}, written.bundle, run, quiet);
    fields.files().closeAll();
    EXPECT_EQ(outcome.receiverHalfEdge, written.outcome.receiverHalfEdge);
    for (const char* name : {"xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat",
                             "paramet.dat", "raster.dat"}) {
      EXPECT_TRUE(test::fileBytes(computed.file(name)) == test::fileBytes(stored.file(name)))
          << name;
    }
  }
}

// The farthest landing point decides the resized receiver wherever it lies among the rays and
// however many threads look for it; a coordinate that is not a number is passed over.
TEST(RasterMaps, ResizedHalfEdgeOnEveryThreadCount) {
  std::vector<float> x(70001, 1.5f), y(70001, -2.0f);
  x[40000] = std::nanf("");
  y[12] = std::nanf("");
  y[69999] = -250.5f;  // halves to even: 250
  for (const int threads : {1, 2, 5}) {
    WorkerPool workers(threads);
    EXPECT_EQ(resizedHalfEdge(x, y, workers), 251.0) << threads;
  }
  EXPECT_EQ(resizedHalfEdge(x, y), 251.0);
  EXPECT_EQ(resizedHalfEdge({}, {}), 1.0);
}

TEST(RasterMaps, CellsOfCoordinatesOnAReceiverOf120) {
  struct Case {
    float v;
    int32_t n;
    int32_t intensityCell, phaseCell;  // 0: no cell
  };
  const Case cases[] = {
      {0, 101, 51, 51},
      {-119.9f, 101, 1, 1},
      {119.9f, 101, 101, 101},
      {120, 101, 0, 0},  // on the edge
      {-120, 101, 0, 0},
      {119.99f, 2048, 2048, 2048},
      {-119.99f, 2, 1, 1},
      {119.99f, 2, 2, 2},
      // Halves go to the even neighbour: 0.5, 120.5 and 121.5 cell widths.
      {0, 2, 1, 1},
      {0.5f, 241, 121, 121},
      {1.5f, 241, 123, 123},
      // The intensity raster's cell width is a 32-bit float (2.4000001), the phase
      // raster's a 64-bit one: the float just above 1.2 lies just short of 50.5 widths by
      // the one and just beyond by the other.
      {1.2f, 101, 51, 52},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(intensityCellIndex(c.v, 120, intensityCellWidth(120, c.n)), c.intensityCell)
        << c.v << " of " << c.n;
    EXPECT_EQ(phaseCellIndex(c.v, 120, phaseCellWidth(120, c.n)), c.phaseCell)
        << c.v << " of " << c.n;
  }
}

TEST(RasterMaps, SumsNormalisingAndTheLastPhaseOfACell) {
  // Rays 1 and 3 share a cell; ray 2 lies on the edge; ray 4 carries no weight.
  const std::vector<float> x = {0, 120, 0.1f, -60};
  const std::vector<float> y = {0, 0, 0.1f, 60};
  const std::vector<float> i0 = {0.25f, 9, 0.5f, 0};
  const std::vector<float> delta = {1, 2, 3, 4};
  const IntensitySums sums = intensitySums(x, y, i0, 120, 101);
  EXPECT_EQ(sums.max, 0.75f);
  EXPECT_EQ(sums.map.at(51, 51), 0.75f);
  const RasterMap normalised = normalisedIntensity(sums);
  EXPECT_EQ(normalised.at(51, 51), 1);
  float total = 0;
  for (const float c : normalised.cells) total += c;
  EXPECT_EQ(total, 1);
  const RasterMap phases = phaseMap(x, y, delta, 120, 101);
  EXPECT_EQ(phases.at(51, 51), 3);
  EXPECT_EQ(phases.at(26, 76), 4);
  EXPECT_EQ(phases.at(101, 51), 0);
  // No weight on the receiver: nothing to divide by.
  const IntensitySums none = intensitySums(x, y, {0, 0, 0, 0}, 120, 11);
  EXPECT_EQ(none.max, 0);
  for (const float c : normalisedIntensity(none).cells) EXPECT_EQ(c, 0);
}

}  // namespace
}  // namespace pk
