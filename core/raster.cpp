#include "core/raster.h"

#include <cmath>

#include "core/data_field.h"
#include "core/raster_maps.h"
#include "core/ray_run.h"
#include "core/run_parameters.h"

namespace pk {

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
  const float w = intensityCellWidth(a, n);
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
    farthest = farthestLanding(farthest, point.x, point.y);
  }
  return resizedHalfEdgeOf(farthest);
}

float accumulateRaster(DataFields& fields, const RunState& run, int32_t totalRays, double a,
                       int32_t n, float w) {
  float max = 0;
  for (int32_t r = 1; r <= totalRays; ++r) {
    const int32_t i = intensityCellIndex(fields.readSingle(run.xkoordFile, r, 111), a, w);
    if (i == 0) continue;
    const int32_t j = intensityCellIndex(fields.readSingle(run.ykoordFile, r, 112), a, w);
    if (j == 0) continue;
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
