#pragma once
// The total and modulo-2 pi phase difference images of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct RasterMap;
struct RunParameters;
struct RunState;

// PhaseImageMode.
inline constexpr int32_t kTotalPhaseImage = 1;
inline constexpr int32_t kModuloPhaseImage = 2;

// Run > Gesamt-/mod2pi-Phasendifferenzbild: directory, check, picture, Enter prompt.
void showPhaseImage(Machine& machine, RunState& run, int32_t mode);

enum class PhaseImageResult { Complete, Escaped, DamagedDirectory };

// The picture the menu entry shows before its prompt, for a data directory that holds
// the fields: opens paramet.dat, builds or opens phraster.dat, prints summary and legend
// and draws the cells. Files stay open; nothing is built or drawn for a paramet.dat that
// cannot belong to a ray computation or counts more rays than the per-ray fields hold.
PhaseImageResult drawStoredPhaseImage(Machine& machine, RunState& run, int32_t mode);

// The same picture of a stored run from a phase map of its rays (of a size the screen holds
// beside the summary and legend): the summary gives the map's size.
void drawPhaseMap(Machine& machine, const RunParameters& stored, int32_t mode,
                  const RasterMap& map);

}  // namespace pk
