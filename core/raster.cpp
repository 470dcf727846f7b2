#include "core/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/ray_run.h"
#include "core/run_parameters.h"
#include "core/vector_lanes.h"

namespace pk {
namespace {

// The receiver half edge must fit the 32-bit parameter record.
constexpr int32_t kLargestHalfEdgeRadius = 2147483646;

// Rays whose cell coordinates are taken at a time.
constexpr int32_t kRaysPerBlock = 512;

// Cell index (1-based) of a coordinate inside the receiver from its rounded coordinate
// nearbyint((v + a) / w) (see roundedCellCoordinates).
int32_t cellIndex(double roundedCoordinate) {
  return static_cast<int32_t>(roundedCoordinate) + 1;
}

}  // namespace

LandingPoint readLandingPoint(DataFields& fields, const RunState& run, int32_t ray, int16_t siteX,
                              int16_t siteY) {
  LandingPoint point;
  point.x = fields.readSingle(run.xkoordFile, ray, siteX);
  point.y = fields.readSingle(run.ykoordFile, ray, siteY);
  return point;
}

double convertToRaster(DataFields& fields, const RayLandings& rays, int16_t ringCount,
                       Dimensioning dimensioning, RunState& run, RunObserver& observer,
                       LanePath lanes) {
  const int32_t n = kRasterSize;
  const ParametLayout at{ringCount};
  fields.writeLong(run.parametFile, at.rasterSize(), n, site::conversion::kRasterSize);
  const std::string rasterPath = dataFieldPath(run, kRasterField);
  if (fields.fileSystem().exists(rasterPath)) fields.fileSystem().removeFile(rasterPath);
  run.rasterFile =
      fields.create(rasterPath, ElementType::Single, n, n, site::conversion::kCreateRaster);
  observer.conversionStarted();
  double a = kSystemReceiverHalfEdge;
  if (dimensioning == Dimensioning::Resize) {
    observer.resizingStarted();
    a = resizedHalfEdge(rays);
    observer.receiverResized(a);
    fields.writeLong(run.parametFile, at.halfEdge(),
                     parameterElementOf(a, "the resized receiver half edge"),
                     site::conversion::kResizedHalfEdge);
  }
  const float w = static_cast<float>(2 * a / (n - 1));
  observer.accumulationStarted();
  RasterCells cells(fields, run.rasterFile, n);
  float max = 0;
  try {
    max = accumulateRaster(rays, cells, a, w, lanes);
    if (max > 0) {
      observer.normalisationStarted(max);
      normaliseRaster(cells, max);
    }
  } catch (const FieldError&) {
    // The cells written before the failure reach the field all the same, as the element
    // writes would have.
    cells.storeAfterFailure();
    throw;
  }
  cells.store(max > 0 ? site::conversion::kNormalise : site::conversion::kAccumulate);
  return a;
}

double resizedHalfEdge(const RayLandings& rays) {
  // Rounding keeps the order of the coordinates: the farthest one rounded is the largest of
  // them all rounded. The largest is the same in any order of search: eight at once.
  constexpr int kAtOnce = 8;
  float farthest[kAtOnce] = {};
  const auto farther = [&](int k, int32_t r) {
    farthest[k] = std::max(farthest[k], std::max(std::fabs(rays.x[r]), std::fabs(rays.y[r])));
  };
  int32_t r = 0;
  for (; r + kAtOnce <= rays.count(); r += kAtOnce) {
    for (int k = 0; k < kAtOnce; ++k) farther(k, r + k);
  }
  for (; r < rays.count(); ++r) farther(0, r);
  const float largest = *std::max_element(farthest, farthest + kAtOnce);
  const double rounded =
      std::min(std::nearbyint(double{largest}), static_cast<double>(kLargestHalfEdgeRadius));
  return static_cast<int32_t>(rounded) + 1.0;
}

RasterCells::RasterCells(DataFields& fields, int16_t rasterFile, int32_t n)
    : fields_(fields), file_(rasterFile), n_(n), cells_(static_cast<size_t>(n) * n + n + 1, 0.0f) {}

void RasterCells::setAt(int32_t record, float value, int16_t site) {
  cells_[static_cast<size_t>(record)] = value;
  if (record > n_ * n_) fields_.writeSingle(file_, record, value, site);
}

void RasterCells::store(int16_t site) {
  const std::vector<float> created(cells_.begin() + 1, cells_.begin() + 1 + n_ * n_);
  fields_.writeSingles(file_, 1, created, site);
}

void RasterCells::storeAfterFailure() {
  try {
    store(0);
  } catch (const FieldError&) {
    // The first failure is the one to tell.
  }
}

float accumulateRaster(const RayLandings& rays, RasterCells& cells, double a, float w,
                       LanePath lanes) {
  const bool avx2 = lanes == LanePath::Widest && hasAvx2Lanes();
  float max = 0;
  double columns[kRaysPerBlock], rows[kRaysPerBlock];
  for (int32_t first = 0; first < rays.count(); first += kRaysPerBlock) {
    const int32_t count = std::min(kRaysPerBlock, rays.count() - first);
    roundedCellCoordinates(rays.x.data() + first, count, a, w, columns, avx2);
    roundedCellCoordinates(rays.y.data() + first, count, a, w, rows, avx2);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t r = first + k;
      // Inside the receiver only; a coordinate that is not a number is outside too.
      if (!(std::fabs(rays.x[r]) < a) || !(std::fabs(rays.y[r]) < a)) continue;
      const int32_t record = cells.record(cellIndex(columns[k]), cellIndex(rows[k]));
      const float v = rays.weight[r];
      float c = cells.at(record);
      c = c + v;
      cells.setAt(record, c, site::conversion::kAccumulate);
      if (c > max) max = c;
    }
  }
  return max;
}

void normaliseRaster(RasterCells& cells, float max) {
  const int32_t n = cells.size();
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      const int32_t record = cells.record(i, j);
      float c = cells.at(record);
      c = c / max;
      cells.setAt(record, c, site::conversion::kNormalise);
    }
  }
}

void normaliseRaster(DataFields& fields, int16_t rasterFile, float max, int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      float c = fields.readSingle2D(rasterFile, n, i, j, site::conversion::kNormaliseRead);
      c = c / max;
      fields.writeSingle2D(rasterFile, n, i, j, c, site::conversion::kNormalise);
    }
  }
}

}  // namespace pk
