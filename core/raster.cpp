#include "core/raster.h"

#include <algorithm>

#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/ray_run.h"
#include "core/receiver_cells.h"
#include "core/run_parameters.h"

namespace pk {

ConvertedRaster convertToRaster(DataFields& fields, const RayLandings& rays, int16_t ringCount,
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
  const bool resize = dimensioning == Dimensioning::Resize;
  if (resize) observer.resizingStarted();
  const double a = receiverHalfEdgeOf(dimensioning, rays.x, rays.y);
  if (resize) {
    observer.receiverResized(a);
    fields.writeLong(run.parametFile, at.halfEdge(),
                     parameterElementOf(a, "the resized receiver half edge"),
                     site::conversion::kResizedHalfEdge);
  }
  const float w = intensityCellWidth(a, n);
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
  return {a, cells.map()};
}

RasterCells::RasterCells(DataFields& fields, int16_t rasterFile, int32_t n)
    : fields_(fields), file_(rasterFile), n_(n), cells_(static_cast<size_t>(n) * n + n + 1, 0.0f) {}

RasterMap RasterCells::map() const {
  // The map's order, row by row from the bottom, is the records' order from n + 1 on.
  RasterMap map(n_);
  const auto first = cells_.begin() + n_ + 1;
  std::copy(first, first + static_cast<ptrdiff_t>(map.cells.size()), map.cells.begin());
  return map;
}

void RasterCells::divideColumn(int32_t i, float max, int16_t site) {
  // Only the top cell's record lies behind the end of the field as created.
  for (int32_t j = 1; j < n_; ++j) cells_[static_cast<size_t>(record(i, j))] /= max;
  setAt(record(i, n_), at(record(i, n_)) / max, site);
}

void RasterCells::writeBeyondCreated(int32_t record, float value, int16_t site) {
  fields_.writeSingle(file_, record, value, site);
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
  float max = 0;
  forEachIntensityCell(rays.x, rays.y, a, w, lanes, [&](int32_t ray, int32_t i, int32_t j) {
    const int32_t record = cells.record(i, j);
    const float v = rays.weight[ray];
    float c = cells.at(record);
    c = c + v;
    cells.setAt(record, c, site::conversion::kAccumulate);
    if (c > max) max = c;
  });
  return max;
}

void normaliseRaster(RasterCells& cells, float max) {
  for (int32_t i = 1; i <= cells.size(); ++i) {
    cells.divideColumn(i, max, site::conversion::kNormalise);
  }
}

void normaliseRaster(DataFields& fields, int16_t rasterFile, float max, int32_t n) {
  // Cell (i, j) is record n * j + i: records n + 1 .. n * n + n.
  const RecordSeries cells{int64_t{n} + 1, 1, n * n};
  std::vector<float> values =
      fields.readSingleSeries(rasterFile, cells, site::conversion::kNormaliseRead);
  for (float& c : values) c = c / max;
  fields.writeSingles(rasterFile, n + 1, values, site::conversion::kNormalise);
}

}  // namespace pk
