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

// Creates phraster.dat from the per-ray fields (ringCount = N of the open paramet.dat) and
// returns its file number; it stays open.
int16_t buildPhaseRaster(DataFields& fields, const RunState& run, int32_t ringCount, int32_t n);

// A cell that stays undrawn.
inline constexpr int kUndrawn = -1;
// The palette entry of a phase difference v, or kUndrawn.
int totalPhaseColour(float v);
int moduloPhaseColour(float v);

}  // namespace pk
