#include "core/ray_run.h"

#include <cmath>

#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/raster.h"
#include "core/run_parameters.h"

namespace pk {
namespace {

// Stores ray r of the bundle: its phase when it reached the plate, its weight and its
// landing point.
void storeRay(DataFields& fields, const RunState& run, const TracedBundle& bundle, int32_t r) {
  const size_t at = static_cast<size_t>(r) - 1;
  if (bundle.plateReached[at]) fields.writeSingle(run.deltaFile, r, bundle.delta[at], 116);
  fields.writeSingle(run.inullFile, r, bundle.weight[at], 104);
  fields.writeSingle(run.xkoordFile, r, bundle.x[at], 105);
  fields.writeSingle(run.ykoordFile, r, bundle.y[at], 106);
}

void reportLosses(RunObserver& observer, std::vector<int16_t>::const_iterator first,
                  std::vector<int16_t>::const_iterator last) {
  for (; first != last; ++first) observer.rayLost(*first);
}

// The traced rays of the grid stored and told of in ray order, as if each ray were traced
// and stored before the next: its losses, its fields, the end of its ring. The first
// overlap, if any, after the losses of the ray that met it.
std::optional<SurfaceOverlap> replayBundle(DataFields& fields, const RunSetup& setup,
                                           const TracedBundle& bundle, RunState& run,
                                           RunObserver& observer) {
  const BundleGrid& grid = setup.grid;
  const std::vector<int32_t> ringEnds = lastRayOfRing(grid);
  int ring = 1;
  for (int32_t r = 1; r <= bundle.rayCount; ++r) {
    run.rayNumber = r;
    const auto losses = bundle.losses.begin();
    reportLosses(observer, losses + bundle.lossStart[r - 1], losses + bundle.lossStart[r]);
    storeRay(fields, run, bundle, r);
    if (ring <= grid.ringCount && r == ringEnds[ring]) {
      observer.ringFinished(ring, r, grid.totalRays);
      ++ring;
    }
  }
  if (bundle.overlap) {
    run.rayNumber = bundle.rayCount + 1;
    reportLosses(observer, bundle.overlapRayLosses.begin(), bundle.overlapRayLosses.end());
    return bundle.overlap;
  }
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

// The parameters are written before the trace starts; the receiver is the system's until
// the raster resizes it.
void startRun(DataFields& fields, const RunSetup& setup, const RunState& run,
              RunObserver& observer) {
  writeRunParameters(fields, run.parametFile, parametersOfRun(setup, kSystemReceiverHalfEdge));
  observer.traceStarted();
}

RunOutcome finishRun(DataFields& fields, const RunSetup& setup, const TracedBundle& bundle,
                     RunState& run, RunObserver& observer) {
  RunOutcome outcome;
  outcome.receiverHalfEdge = kSystemReceiverHalfEdge;
  outcome.overlap = replayBundle(fields, setup, bundle, run, observer);
  if (outcome.overlap) return outcome;
  outcome.receiverHalfEdge =
      convertToRaster(fields, setup.grid, setup.options.dimensioning, run, observer);
  return outcome;
}

}  // namespace

void createRunFields(DataFields& fields, const BundleGrid& grid, RunState& run) {
  FileSystem& files = fields.fileSystem();
  for (const char* name : kPerRunFields) {
    const std::string path = dataFieldPath(run, name);
    if (files.exists(path)) files.removeFile(path);
  }
  const int32_t rays = grid.totalRays;
  run.xkoordFile =
      fields.create(dataFieldPath(run, kXkoordField), ElementType::Single, rays, 1, 11);
  run.ykoordFile =
      fields.create(dataFieldPath(run, kYkoordField), ElementType::Single, rays, 1, 12);
  run.inullFile = fields.create(dataFieldPath(run, kInullField), ElementType::Single, rays, 1, 13);
  run.parametFile = fields.create(dataFieldPath(run, kParametField), ElementType::Long,
                                  ParametLayout{grid.ringCount}.elementCount(), 1, 14);
  run.deltaFile = fields.create(dataFieldPath(run, kDeltaField), ElementType::Single, rays, 1, 15);
}

RunOutcome computeRun(DataFields& fields, const RunSetup& setup, RunState& run,
                      RunObserver& observer) {
  startRun(fields, setup, run, observer);
  const TracePlan plan = loadTracePlan(setup.optics, setup.options.reflectingSurface);
  return finishRun(fields, setup, traceBundle(plan, setup.grid), run, observer);
}

RunOutcome storeRun(DataFields& fields, const RunSetup& setup, const TracedBundle& bundle,
                    RunState& run, RunObserver& observer) {
  startRun(fields, setup, run, observer);
  return finishRun(fields, setup, bundle, run, observer);
}

SummaryValues summaryOfRun(const RunSetup& setup, double receiverHalfEdge) {
  return parametersOfRun(setup, receiverHalfEdge).summary();
}

}  // namespace pk
