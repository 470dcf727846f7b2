#include "core/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/data_field.h"
#include "core/ray_run.h"
#include "core/run_parameters.h"
#include "core/worker_threads.h"

namespace pk {
namespace {

// The receiver half edge must fit the 32-bit parameter record.
constexpr int32_t kLargestHalfEdgeRadius = 2147483646;

// Rays per task of the cell positions.
constexpr int32_t kRaysPerTask = 16384;

// The sites of the conversion's element operations on raster.dat.
constexpr int16_t kSiteAccumulate = 115;
constexpr int16_t kSiteNormalise = 60;

// Cell index (1-based) of a coordinate inside the receiver.
int32_t cellIndex(float v, double a, float w) {
  return static_cast<int32_t>(std::nearbyint((v + a) / w)) + 1;
}

// The record of ray r's cell, or 0 for a ray off the receiver.
int32_t cellRecordOf(const RayLandings& rays, int32_t r, double a, float w,
                     const RasterCells& cells) {
  const float x = rays.x[r];
  if (std::fabs(x) >= a) return 0;
  const int32_t i = cellIndex(x, a, w);
  const float y = rays.y[r];
  if (std::fabs(y) >= a) return 0;
  const int32_t j = cellIndex(y, a, w);
  return cells.record(i, j);
}

// Every ray's cell record: the costly part of the accumulation, and independent from ray to
// ray.
std::vector<int32_t> cellRecords(const RayLandings& rays, double a, float w,
                                 const RasterCells& cells, int threads) {
  const int32_t count = rays.count();
  std::vector<int32_t> records(static_cast<size_t>(count));
  const int tasks = static_cast<int>((count + kRaysPerTask - 1) / kRaysPerTask);
  runTasks(threads, tasks, [&](int t) {
    const int32_t end = std::min(count, (t + 1) * kRaysPerTask);
    for (int32_t r = t * kRaysPerTask; r < end; ++r)
      records[r] = cellRecordOf(rays, r, a, w, cells);
  });
  return records;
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
                       int threads) {
  const int32_t n = kRasterSize;
  const ParametLayout at{ringCount};
  fields.writeLong(run.parametFile, at.rasterSize(), n, 21);
  const std::string rasterPath = dataFieldPath(run, kRasterField);
  if (fields.fileSystem().exists(rasterPath)) fields.fileSystem().removeFile(rasterPath);
  run.rasterFile = fields.create(rasterPath, ElementType::Single, n, n, 22);
  observer.conversionStarted();
  double a = kSystemReceiverHalfEdge;
  if (dimensioning == Dimensioning::Resize) {
    observer.resizingStarted();
    a = resizedHalfEdge(rays);
    observer.receiverResized(a);
    fields.writeLong(run.parametFile, at.halfEdge(), static_cast<int32_t>(std::nearbyint(a)), 20);
  }
  const float w = static_cast<float>(2 * a / (n - 1));
  observer.accumulationStarted();
  RasterCells cells(fields, run.rasterFile, n);
  float max = 0;
  try {
    max = accumulateRaster(rays, cells, a, w, threads);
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
  cells.store(max > 0 ? kSiteNormalise : kSiteAccumulate);
  return a;
}

double resizedHalfEdge(const RayLandings& rays) {
  int32_t farthest = 0;
  for (int32_t r = 0; r < rays.count(); ++r) {
    const double u = std::max(std::fabs(rays.x[r]), std::fabs(rays.y[r]));
    if (u > farthest) {
      farthest = static_cast<int32_t>(
          std::min(std::nearbyint(u), static_cast<double>(kLargestHalfEdgeRadius)));
    }
  }
  return farthest + 1.0;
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
                       int threads) {
  const std::vector<int32_t> records = cellRecords(rays, a, w, cells, threads);
  float max = 0;
  for (int32_t r = 0; r < rays.count(); ++r) {
    const int32_t record = records[r];
    if (record == 0) continue;
    const float v = rays.weight[r];
    float c = cells.at(record);
    c = c + v;
    cells.setAt(record, c, kSiteAccumulate);
    if (c > max) max = c;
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
      cells.setAt(record, c, kSiteNormalise);
    }
  }
}

void normaliseRaster(DataFields& fields, int16_t rasterFile, float max, int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      float c = fields.readSingle2D(rasterFile, n, i, j, 59);
      c = c / max;
      fields.writeSingle2D(rasterFile, n, i, j, c, kSiteNormalise);
    }
  }
}

}  // namespace pk
