#pragma once
// The total and modulo-2 pi phase difference images of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct ProgramState;
struct MissingFields;

// PhaseImageMode.
inline constexpr int32_t kTotalPhaseImage = 1;
inline constexpr int32_t kModuloPhaseImage = 2;

// Run > Gesamt-/mod2pi-Phasendifferenzbild: directory, check, picture, Enter prompt.
void showPhaseImage(Machine& machine, ProgramState& state, int32_t mode);

// paramet.dat always, and while phraster.dat is missing the per-ray fields that would
// build it.
MissingFields missingPhaseFields(Machine& machine, const ProgramState& state);

enum class PhaseImageResult { Complete, Escaped, DamagedDirectory };

// The picture the menu entry shows before its prompt, for a data directory that holds
// the fields: opens paramet.dat, builds or opens phraster.dat, prints summary and legend
// and draws the cells. Files stay open; nothing is drawn for a damaged paramet.dat.
PhaseImageResult drawStoredPhaseImage(Machine& machine, ProgramState& state, int32_t mode);

// Creates phraster.dat from the per-ray fields (ringCount = N of the open paramet.dat) and
// returns its file number; it stays open.
int16_t buildPhaseRaster(Machine& machine, ProgramState& state, int32_t ringCount, int32_t n);

// The palette entry of a phase difference v, or -1 when the cell stays undrawn.
int totalPhaseColour(float v);
int moduloPhaseColour(float v);

}  // namespace pk
