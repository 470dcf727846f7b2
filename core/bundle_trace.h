#pragma once
// Every ray of a grid traced into arrays in ray order: the rays of ring 1 to N, point by
// point, then the central ray. What the run stores and reports is replayed from here, so
// that the order of its fields, lines and errors is that of one ray after the other.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/bundle_grid.h"
#include "core/trace_outcome.h"

namespace pk {

struct TracePlan;
class WorkerPool;

struct TracedBundle {
  // Rays traced and kept: all of the grid, or those before the ray that met an overlap.
  int32_t rayCount = 0;
  // Per ray, ray r at index r - 1: the landing point as the data fields hold it, the weight,
  // the phase difference (0 where the plate was not reached) and whether it was reached, and
  // the status of the first failed step (0: none failed; empty for a run traced only for its
  // data fields).
  std::vector<float> x, y, weight, delta;
  std::vector<uint8_t> plateReached;
  std::vector<int16_t> firstFailure;
  // Per ray its angles where the plate stands (the central ray's too), from which the phase
  // difference of any crystal and wavelength follows; empty for a run read from its files
  // and for a run traced only for its data fields.
  std::vector<PlateAngles> plateAngles;
  // The statuses of the return-pass losses in ray order, each ray's in their order, and for
  // each the index of its ray (ray r at r - 1). Nearly every ray has none.
  std::vector<int16_t> losses;
  std::vector<int32_t> lossRays;
  // The overlap that ended the trace at ray rayCount + 1, and that ray's return-pass losses
  // up to the overlap.
  std::optional<SurfaceOverlap> overlap;
  std::vector<int16_t> overlapRayLosses;
};

// The index in losses of the first loss of the ray at index r or of a ray after it
// (losses.size() when there is none): the losses of the ray at index r are those from
// firstLossFrom(bundle, r) up to firstLossFrom(bundle, r + 1).
int32_t firstLossFrom(const TracedBundle& bundle, int32_t r);

// The ray number of the last ray of each ring, 1 .. N (index 0 unused, 0).
std::vector<int32_t> lastRayOfRing(const BundleGrid& grid);

// The weight each ray of the grid starts with, in ray order: its ring's, and for the central
// ray kCentralRayWeight.
std::vector<float> startingWeights(const BundleGrid& grid);

// Where each ray of the grid starts in the pupil, in ray order (mm; the central ray at 0, 0).
struct PupilPoints {
  std::vector<double> x, y;
};
PupilPoints pupilPoints(const BundleGrid& grid);

// Traces the grid's rays (the central ray without the plate) with the plan's surfaces, on
// the pool's threads in the given lanes. Every thread count and every lane path gives the
// same bundle.
// A run that only writes its data fields needs neither the plate angles nor the statuses of
// the first failed steps: leaving them out spares their arrays (the angles' is the largest
// of the bundle), whose fresh pages cost a fresh process more than filling them.
enum class RayRecords { All, ForDataFields };
TracedBundle traceBundle(const TracePlan& plan, const BundleGrid& grid, WorkerPool& workers,
                         LanePath lanes = LanePath::Widest, RayRecords records = RayRecords::All);
// The same on `threads` threads (0: one per processor it may run on) started for it.
TracedBundle traceBundle(const TracePlan& plan, const BundleGrid& grid, int threads = 0,
                         LanePath lanes = LanePath::Widest, RayRecords records = RayRecords::All);

}  // namespace pk
