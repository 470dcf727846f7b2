#include "core/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/data_field.h"
#include "core/ray_run.h"
#include "core/run_parameters.h"

namespace pk {
namespace {

// The receiver half edge must fit the 32-bit parameter record.
constexpr int32_t kLargestHalfEdgeRadius = 2147483646;

// Cell index (1-based) of a coordinate inside the receiver (|v| < a).
int32_t cellIndex(float v, double a, float w) {
  return static_cast<int32_t>(std::nearbyint((v + a) / w)) + 1;
}

}  // namespace

LandingPoint readLandingPoint(DataFields& fields, const RunState& run, int32_t ray, int16_t siteX,
                              int16_t siteY) {
  LandingPoint point;
  point.x = fields.readSingle(run.xkoordFile, ray, siteX);
  point.y = fields.readSingle(run.ykoordFile, ray, siteY);
  return point;
}

double convertToRaster(DataFields& fields, const BundleGrid& grid, Dimensioning dimensioning,
                       RunState& run, RunObserver& observer) {
  const int32_t n = kRasterSize;
  const ParametLayout at{grid.ringCount};
  fields.writeLong(run.parametFile, at.rasterSize(), n, 21);
  const std::string rasterPath = dataFieldPath(run, kRasterField);
  if (fields.fileSystem().exists(rasterPath)) fields.fileSystem().removeFile(rasterPath);
  run.rasterFile = fields.create(rasterPath, ElementType::Single, n, n, 22);
  observer.conversionStarted();
  double a = kSystemReceiverHalfEdge;
  if (dimensioning == Dimensioning::Resize) {
    observer.resizingStarted();
    a = resizedHalfEdge(fields, run, grid.totalRays);
    observer.receiverResized(a);
    fields.writeLong(run.parametFile, at.halfEdge(),
                     parameterElementOf(a, "the resized receiver half edge"), 20);
  }
  const float w = static_cast<float>(2 * a / (n - 1));
  observer.accumulationStarted();
  const float max = accumulateRaster(fields, run, grid.totalRays, a, n, w);
  if (max > 0) {
    observer.normalisationStarted(max);
    normaliseRaster(fields, run.rasterFile, max, n);
  }
  return a;
}

double resizedHalfEdge(DataFields& fields, const RunState& run, int32_t totalRays) {
  int32_t farthest = 0;
  for (int32_t r = 1; r <= totalRays; ++r) {
    const LandingPoint point = readLandingPoint(fields, run, r, 18, 19);
    const double u = std::max(std::fabs(point.x), std::fabs(point.y));
    if (u > farthest) {
      farthest = static_cast<int32_t>(
          std::min(std::nearbyint(u), static_cast<double>(kLargestHalfEdgeRadius)));
    }
  }
  return farthest + 1.0;
}

float accumulateRaster(DataFields& fields, const RunState& run, int32_t totalRays, double a,
                       int32_t n, float w) {
  float max = 0;
  for (int32_t r = 1; r <= totalRays; ++r) {
    const float x = fields.readSingle(run.xkoordFile, r, 111);
    if (!(std::fabs(x) < a)) continue;
    const int32_t i = cellIndex(x, a, w);
    const float y = fields.readSingle(run.ykoordFile, r, 112);
    if (!(std::fabs(y) < a)) continue;
    const int32_t j = cellIndex(y, a, w);
    const float v = fields.readSingle(run.inullFile, r, 113);
    float c = fields.readSingle2D(run.rasterFile, n, i, j, 114);
    c = c + v;
    fields.writeSingle2D(run.rasterFile, n, i, j, c, 115);
    if (c > max) max = c;
  }
  return max;
}

void normaliseRaster(DataFields& fields, int16_t rasterFile, float max, int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      float c = fields.readSingle2D(rasterFile, n, i, j, 59);
      c = c / max;
      fields.writeSingle2D(rasterFile, n, i, j, c, 60);
    }
  }
}

}  // namespace pk
