#include "core/averaging.h"

#include <algorithm>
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

  // Cells y = 1 .. n of column x, one read after the other.
  void readColumn(int32_t x, Line& line, int16_t site) {
    const std::vector<float> cells = fields_.readSingleSeries(file_, column(x, 1, n_), site);
    std::copy(cells.begin(), cells.end(), line.begin() + 1);
  }
  // Cells y = 2 .. n - 1 of column x, one write after the other.
  void writeColumnInterior(int32_t x, const Line& line, int16_t site) {
    fields_.writeSingleSeries(file_, column(x, 2, n_ - 2), line.data() + 2, site);
  }

  // The mean of the 3 x 3 cells around (x, y), summed row by row in 32-bit floats.
  static float interiorMean(const Line& left, const Line& centre, const Line& right, int32_t y) {
    float s = 0;
    for (int32_t d = -1; d <= 1; ++d) s = ((s + left[y + d]) + centre[y + d]) + right[y + d];
    return s / 9;
  }

  // Reads the whole border line, then rewrites its inner cells with the mean of three.
  void averageBorderLine(const BorderLine& line, Line& scratch, Line& means) {
    const int32_t at = line.last ? n_ : 1;
    const auto cells = [&](int32_t fromK, int32_t count) {
      return line.column ? column(at, fromK, count) : row(at, fromK, count);
    };
    const std::vector<float> read = fields_.readSingleSeries(file_, cells(1, n_), line.readSite);
    std::copy(read.begin(), read.end(), scratch.begin() + 1);
    for (int32_t k = 2; k <= n_ - 1; ++k) {
      means[k] = ((scratch[k - 1] + scratch[k]) + scratch[k + 1]) / 3;
    }
    fields_.writeSingleSeries(file_, cells(2, n_ - 2), means.data() + 2, line.writeSite);
  }

  int32_t size() const { return n_; }

 private:
  // count cells of column x (or row y) from y (or x) = from on: records n * y + x.
  RecordSeries column(int32_t x, int32_t from, int32_t count) const {
    return {int64_t{n_} * from + x, n_, count};
  }
  RecordSeries row(int32_t y, int32_t from, int32_t count) const {
    return {int64_t{n_} * y + from, 1, count};
  }

  DataFields& fields_;
  int16_t file_;
  int32_t n_;
};

}  // namespace

std::optional<float> averageInterior(DataFields& fields, int16_t rasterFile, int32_t n,
                                     AveragingObserver& observer) {
  Averaging raster(fields, rasterFile, n);
  float m = 0;
  Line left(n + 1), centre(n + 1), right(n + 1), means(n + 1);
  raster.readColumn(1, left, site::averaging::kFirstLeft);
  raster.readColumn(2, centre, site::averaging::kFirstCentre);
  for (int32_t x = 2; x <= n - 1; ++x) {
    raster.readColumn(x + 1, right, site::averaging::kRight);
    for (int32_t y = 2; y <= n - 1; ++y) {
      means[y] = Averaging::interiorMean(left, centre, right, y);
      if (means[y] > m) m = means[y];
    }
    raster.writeColumnInterior(x, means, site::averaging::kMean);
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
  Line scratch(raster.size() + 1), means(raster.size() + 1);
  for (const BorderLine& line : kBorders) raster.averageBorderLine(line, scratch, means);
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
