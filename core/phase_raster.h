#pragma once
// The phase raster of a stored run (phraster.dat, n x n cells of the phase difference of the
// last ray landing in each), and the colour classes of the two phase images.
#include <cstdint>

#include "core/run_directory.h"

namespace pk {

class DataFields;
class FileSystem;

// paramet.dat always, and while phraster.dat is missing the per-ray fields that would
// build it.
MissingFields missingPhaseFields(const FileSystem& files, const RunState& run);

// What the phase raster is built from: paramet.dat's ray count and receiver half edge a.
struct PhaseRasterSource {
  int32_t totalRays = 0;
  double halfEdge = 0;
};
// Reads both from the open paramet.dat of ringCount = N rings (sites 97 and 98).
PhaseRasterSource readPhaseRasterSource(DataFields& fields, const RunState& run, int32_t ringCount);
// Whether a ray computation can have stored that many rays in the per-ray fields: at least
// one, below the grid's capacity, and every field long enough to hold them all.
bool perRayFieldsHoldRays(const FileSystem& files, const RunState& run, int32_t totalRays);

// Creates phraster.dat from the per-ray fields, for rays that perRayFieldsHoldRays, and
// returns its file number; it stays open. It is written whole: a failure leaves no
// phraster.dat (and none that is a link is followed).
int16_t buildPhaseRaster(DataFields& fields, const RunState& run, const PhaseRasterSource& source,
                         int32_t n);

// A cell that stays undrawn.
inline constexpr int kUndrawn = -1;
// The palette entry of a phase difference v, or kUndrawn.
int totalPhaseColour(float v);
int moduloPhaseColour(float v);

}  // namespace pk
