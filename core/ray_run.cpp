#include "core/ray_run.h"

#include <cmath>

#include "core/data_field.h"
#include "core/raster.h"
#include "core/run_parameters.h"

namespace pk {
namespace {

// The return pass tells the observer of every ray it loses.
class ObservedReturnPass : public ReturnPassReport {
 public:
  explicit ObservedReturnPass(RunObserver& observer) : observer_(observer) {}
  void rayLost(int16_t status) override { observer_.rayLost(status); }

 private:
  RunObserver& observer_;
};

// Writes the weight and the landing point of the current ray.
void storeRayResult(DataFields& fields, const RunState& run, const RayState& ray, float weight) {
  fields.writeSingle(run.inullFile, run.rayNumber, weight, 104);
  fields.writeSingle(run.xkoordFile, run.rayNumber, storedCoordinate(ray.P1), 105);
  fields.writeSingle(run.ykoordFile, run.rayNumber, storedCoordinate(ray.P2), 106);
}

// Stores what the trace of the current ray brought; false after an overlap, which ends the
// run without storing the ray.
bool storeTraced(DataFields& fields, const RunState& run, const TraceResult& result,
                 const RayState& ray, float weight) {
  if (result.overlap.surface != 0) return false;
  if (result.plateReached) {
    fields.writeSingle(run.deltaFile, run.rayNumber, static_cast<float>(result.delta), 116);
  }
  storeRayResult(fields, run, ray, weight);
  return true;
}

RayState startingRay(double phi, double rk) {
  RayState ray;
  ray.P1 = std::cos(phi) * rk;
  ray.P2 = std::sin(phi) * rk;
  return ray;
}

// Every ray of the grid, ring by ring, then the central ray; the first overlap, if any.
std::optional<SurfaceOverlap> traceGrid(DataFields& fields, const RunSetup& setup, RunState& run,
                                        RunObserver& observer) {
  const BundleGrid& grid = setup.grid;
  const TracePlan plan = loadTracePlan(setup.optics, setup.options.reflectingSurface);
  RayBatch batch(plan);
  ObservedReturnPass report(observer);
  run.rayNumber = 0;
  for (int k = 1; k <= grid.ringCount; ++k) {
    const int16_t points = grid.pointsPerRing[k];
    const double rk = std::sqrt(static_cast<double>(k) / grid.ringCount) * grid.bundleRadius;
    const double beta = kTwoPi / points;
    // Equal-area rings: a ray of ring k stands for 1 / points of such an area.
    const float weight = static_cast<float>(grid.pointsPerRing[1]) / points;
    int j = 1;
    for (; j + kRayBatch - 1 <= points; j += kRayBatch) {
      for (int l = 0; l < kRayBatch; ++l) {
        batch.rays[l] = startingRay((j + l) * beta, rk);
        batch.weights[l] = weight;
      }
      batch.trace(true);
      for (int l = 0; l < kRayBatch; ++l) {
        run.rayNumber = run.rayNumber + 1;
        const TraceResult result = batch.finish(l, &report);
        if (!storeTraced(fields, run, result, batch.rays[l], batch.weights[l])) {
          return result.overlap;
        }
      }
    }
    for (; j <= points; ++j) {
      run.rayNumber = run.rayNumber + 1;
      RayState ray = startingRay(j * beta, rk);
      float rayWeight = weight;
      const TraceResult result = traceRay(plan, ray, rayWeight, true, &report);
      if (!storeTraced(fields, run, result, ray, rayWeight)) return result.overlap;
    }
    observer.ringFinished(k, run.rayNumber, grid.totalRays);
  }
  run.rayNumber = grid.totalRays;
  RayState central;
  float centralWeight = kCentralRayWeight;
  const TraceResult result = traceRay(plan, central, centralWeight, false, &report);
  if (!storeTraced(fields, run, result, central, centralWeight)) return result.overlap;
  observer.traceFinished(grid.totalRays);
  return std::nullopt;
}

RunParameters parametersOfRun(const RunSetup& setup, double receiverHalfEdge) {
  const BundleGrid& grid = setup.grid;
  RunParameters p;
  p.bundleRadius = grid.bundleRadius;
  p.ringCount = grid.ringCount;
  p.outerRasterCount = grid.outerRasterCount;
  p.pointsPerRing = grid.pointsPerRing;
  p.totalRays = grid.totalRays;
  p.reflectingSurface = setup.options.reflectingSurface;
  p.receiverHalfEdge = receiverHalfEdge;
  p.rasterSize = kRasterSize;
  p.systemNumber = setup.optics.systemNumber;
  return p;
}

}  // namespace

void createRunFields(DataFields& fields, const BundleGrid& grid, RunState& run) {
  FileSystem& files = fields.fileSystem();
  for (const char* name : kPerRunFields) {
    const std::string path = dataFieldPath(run, name);
    if (files.exists(path)) files.removeFile(path);
  }
  const int32_t rays = grid.totalRays;
  run.xkoordFile = fields.create(dataFieldPath(run, kXkoordField), ElementType::Single, rays, 1, 11);
  run.ykoordFile = fields.create(dataFieldPath(run, kYkoordField), ElementType::Single, rays, 1, 12);
  run.inullFile = fields.create(dataFieldPath(run, kInullField), ElementType::Single, rays, 1, 13);
  run.parametFile = fields.create(dataFieldPath(run, kParametField), ElementType::Long,
                                  ParametLayout{grid.ringCount}.elementCount(), 1, 14);
  run.deltaFile = fields.create(dataFieldPath(run, kDeltaField), ElementType::Single, rays, 1, 15);
}

RunOutcome computeRun(DataFields& fields, const RunSetup& setup, RunState& run,
                      RunObserver& observer) {
  RunOutcome outcome;
  outcome.receiverHalfEdge = kSystemReceiverHalfEdge;
  writeRunParameters(fields, run.parametFile, parametersOfRun(setup, outcome.receiverHalfEdge));
  observer.traceStarted();
  outcome.overlap = traceGrid(fields, setup, run, observer);
  if (outcome.overlap) return outcome;
  outcome.receiverHalfEdge =
      convertToRaster(fields, setup.grid, setup.options.dimensioning, run, observer);
  return outcome;
}

SummaryValues summaryOfRun(const RunSetup& setup, double receiverHalfEdge) {
  return parametersOfRun(setup, receiverHalfEdge).summary();
}

}  // namespace pk
