#pragma once
// A run's fields holding given landing points, for the tests of the intensity raster and of
// the run's displays.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/data_field.h"
#include "core/raster.h"
#include "core/ray_run.h"
#include "core/run_directory.h"
#include "core/worker_threads.h"
#include "tests/support/fixed_optics.h"
#include "tests/support/run_parts.h"
#include "tests/support/scratch_directory.h"

namespace pk::test {

struct Landing {
  float x, y, weight;
};

inline const float kCellWidth = static_cast<float>(2 * 120.0 / 100);  // 2.4 as a float

// What the conversion tells on its way.
struct ConversionRecord : RunObserver {
  void resizingStarted() override { ++resizings; }
  void receiverResized(double halfEdge) override { resizedTo = halfEdge; }
  void normalisationStarted(float) override { normalised = true; }
  int resizings = 0;
  double resizedTo = 0;
  bool normalised = false;
};

// A run's fields holding the given landings (the last one is the central ray), on rings of
// the given sizes.
class RasterRun {
 public:
  RasterRun(const std::vector<Landing>& landings, std::vector<int16_t> rings) {
    state_.optics = fixedOptics();
    state_.run.dataDirectory = dir_.path();
    state_.grid.ringCount = static_cast<int16_t>(rings.size());
    rings.insert(rings.begin(), 0);
    state_.grid.pointsPerRing = rings;
    state_.grid.totalRays = static_cast<int32_t>(landings.size());
    state_.options.outputForm = OutputForm::Points;
    state_.options.dimensioning = Dimensioning::Keep;
    createRunFields(fields_, state_.grid, state_.run);
    for (size_t r = 1; r <= landings.size(); ++r) {
      const Landing& l = landings[r - 1];
      x_.push_back(l.x);
      y_.push_back(l.y);
      weight_.push_back(l.weight);
      const int32_t record = static_cast<int32_t>(r);
      EXPECT_EQ(writeFieldSingle(fields_, state_.run.xkoordFile, record, l.x), 0);
      EXPECT_EQ(writeFieldSingle(fields_, state_.run.ykoordFile, record, l.y), 0);
      EXPECT_EQ(writeFieldSingle(fields_, state_.run.inullFile, record, l.weight), 0);
    }
    state_.optics.receiverHalfEdge = 120;
  }

  void createRaster() {
    EXPECT_EQ(createDataField(fields_, dataFieldPath(state_.run, "raster.dat"), "!", kRasterSize,
                              kRasterSize, state_.run.rasterFile),
              0);
  }
  float cell(int32_t i, int32_t j) {
    float value = -1;
    EXPECT_EQ(readFieldSingle2D(fields_, state_.run.rasterFile, kRasterSize, i, j, value), 0);
    return value;
  }
  std::vector<float> rasterFile() {
    fields_.files().closeAll();
    return fileElements<float>(dir_.file("raster.dat"));
  }

  // The receiver the landings were written for.
  double halfEdge() const { return state_.optics.receiverHalfEdge; }
  RayLandings landings() const { return {x_, y_, weight_}; }
  // The accumulation into the raster created before, on that many threads, stored in it.
  float accumulate(int threads = 1) {
    RasterCells cells(fields(), state_.run.rasterFile, kRasterSize);
    WorkerPool workers(threads);
    const float max = accumulateRaster(landings(), cells, halfEdge(), kCellWidth, workers);
    cells.store(115);
    return max;
  }
  ConvertedRaster converted(Dimensioning dimensioning, RunObserver& observer) {
    WorkerPool workers(1);
    return convertToRaster(fields(), landings(), state_.grid.ringCount, dimensioning, state_.run,
                           observer, workers);
  }
  double convert(Dimensioning dimensioning, RunObserver& observer) {
    return converted(dimensioning, observer).receiverHalfEdge;
  }

  DataFields& fields() { return fields_; }
  RunParts& state() { return state_; }
  const ScratchDirectory& dir() const { return dir_; }

 private:
  ScratchDirectory dir_;
  DataFields fields_{dir_.path()};
  RunParts state_;
  std::vector<float> x_, y_, weight_;
};

}  // namespace pk::test
