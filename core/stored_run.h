#pragma once
// A stored run read back whole from its data directory: the run parameters and every ray's
// landing point, weight and phase difference, as the ray computation wrote them.
#include <optional>
#include <vector>

#include "core/bundle_grid.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"

namespace pk {

class DataFields;
class FileSystem;

struct StoredRays {
  RunParameters parameters;
  // Ray r at index r - 1: xkoord_.dat, ykoord_.dat, inull__.dat and delta__.dat.
  std::vector<float> x, y, i0, delta;
};

// The data fields keep no step status: a stored ray is lost (weight 0, status
// kLostInStoredRun) or passed (status 0).
inline constexpr int16_t kLostInStoredRun = -1;
int16_t storedRayStatus(float i0);

// paramet.dat and the four per-ray fields, those of them the data directory lacks.
MissingFields missingRayFields(const FileSystem& files, const RunState& run);

// Reads paramet.dat and the per-ray fields of a data directory that holds them all (with
// the sites of the stored-run readers that read the same elements); the fields stay open
// for the caller to close. Nothing when paramet.dat cannot belong to a ray computation
// (see damagedDirectoryText): a ray count that is not its rings' points and the central ray,
// or beyond the capacity of a grid. A per-ray field shorter than paramet.dat's ray count is
// thrown as its ShortField: the menu's pictures read such a field's missing end as zeros, a
// reader of the whole run refuses it.
std::optional<StoredRays> readStoredRays(DataFields& fields, RunState& run);

// The first per-ray field shorter than the rays paramet.dat counts, when paramet.dat can
// belong to a ray computation; paramet.dat stays open for the caller to close.
std::optional<ShortField> shortRayField(DataFields& fields, RunState& run);

// The grid as paramet.dat keeps it (the bundle radius to the nearest integer).
BundleGrid gridOfStoredRun(const RunParameters& parameters);

}  // namespace pk
