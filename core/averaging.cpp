#include "core/averaging.h"

#include <vector>

#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/raster.h"
#include "core/run_directory.h"

namespace pk {
namespace {

// One column (or row) of the raster, indexed 1 .. n.
using Line = std::vector<float>;

// A raster line and its two sites: read, then write.
struct BorderLine {
  bool column;  // a column x = at, else a row y = at
  bool last;    // at = n, else at = 1
  int16_t readSite;
  int16_t writeSite;
};

class Averaging {
 public:
  Averaging(DataFields& fields, int16_t rasterFile, int32_t n)
      : fields_(fields), file_(rasterFile), n_(n) {}

  float cell(int32_t x, int32_t y, int16_t site) {
    return fields_.readSingle2D(file_, n_, x, y, site);
  }
  void setCell(int32_t x, int32_t y, float v, int16_t site) {
    fields_.writeSingle2D(file_, n_, x, y, v, site);
  }
  void readColumn(int32_t x, Line& line, int16_t site) {
    for (int32_t y = 1; y <= n_; ++y) line[y] = cell(x, y, site);
  }

  // The mean of the 3 x 3 cells around (x, y), summed row by row in 32-bit floats.
  static float interiorMean(const Line& left, const Line& centre, const Line& right, int32_t y) {
    float s = 0;
    for (int32_t d = -1; d <= 1; ++d) s = ((s + left[y + d]) + centre[y + d]) + right[y + d];
    return s / 9;
  }

  // Reads the whole border line, then rewrites its inner cells with the mean of three.
  void averageBorderLine(const BorderLine& line, Line& scratch) {
    const int32_t at = line.last ? n_ : 1;
    const auto address = [&](int32_t k, int32_t& x, int32_t& y) {
      x = line.column ? at : k;
      y = line.column ? k : at;
    };
    int32_t x = 0, y = 0;
    for (int32_t k = 1; k <= n_; ++k) {
      address(k, x, y);
      scratch[k] = cell(x, y, line.readSite);
    }
    for (int32_t k = 2; k <= n_ - 1; ++k) {
      address(k, x, y);
      setCell(x, y, ((scratch[k - 1] + scratch[k]) + scratch[k + 1]) / 3, line.writeSite);
    }
  }

  int32_t size() const { return n_; }

 private:
  DataFields& fields_;
  int16_t file_;
  int32_t n_;
};

}  // namespace

std::optional<float> averageInterior(DataFields& fields, int16_t rasterFile, int32_t n,
                                     AveragingObserver& observer) {
  Averaging raster(fields, rasterFile, n);
  float m = 0;
  Line left(n + 1), centre(n + 1), right(n + 1);
  raster.readColumn(1, left, site::averaging::kFirstLeft);
  raster.readColumn(2, centre, site::averaging::kFirstCentre);
  for (int32_t x = 2; x <= n - 1; ++x) {
    raster.readColumn(x + 1, right, site::averaging::kRight);
    for (int32_t y = 2; y <= n - 1; ++y) {
      const float mean = Averaging::interiorMean(left, centre, right, y);
      if (mean > m) m = mean;
      raster.setCell(x, y, mean, site::averaging::kMean);
    }
    left = centre;
    centre = right;
    if (observer.stopRequested()) return std::nullopt;
    observer.columnAveraged(x, n);
  }
  return m;
}

void averageBorders(DataFields& fields, int16_t rasterFile, int32_t n) {
  Averaging raster(fields, rasterFile, n);
  static constexpr BorderLine kBorders[] = {
      {true, false, site::averaging::kFirstColumnRead, site::averaging::kFirstColumnWrite},
      {true, true, site::averaging::kLastColumnRead, site::averaging::kLastColumnWrite},
      {false, false, site::averaging::kFirstRowRead, site::averaging::kFirstRowWrite},
      {false, true, site::averaging::kLastRowRead, site::averaging::kLastRowWrite}};
  Line scratch(raster.size() + 1);
  for (const BorderLine& line : kBorders) raster.averageBorderLine(line, scratch);
}

void averageStoredRaster(DataFields& fields, RunState& run, int32_t n,
                         AveragingObserver& observer) {
  WholeField raster(fields, dataFieldPath(run, kRasterField), NameOwner::Program);
  fields.files().close(run.rasterFile);
  run.rasterFile = raster.openCopy(kFourByteRecords);
  raster.naming([&] {
    const std::optional<float> m = averageInterior(fields, run.rasterFile, n, observer);
    if (!m) return;
    averageBorders(fields, run.rasterFile, n);
    observer.bordersAveraged();
    // With every interior mean 0 there is nothing to divide by: the raster stays as averaged.
    if (*m > 0) {
      observer.normalising(*m);
      normaliseRaster(fields, run.rasterFile, *m, n);
    }
  });
  raster.commit(site::averaging::kMean);
}

}  // namespace pk
