#pragma once
// The total and modulo-2 pi phase difference images of a stored run.
#include <cstdint>

#include "core/map_picture.h"

namespace pk {

class Machine;
struct RunParameters;
struct RunState;

// Run > Gesamt-/mod2pi-Phasendifferenzbild (kind PhaseTotal or PhaseModulo): directory,
// check, picture, Enter prompt.
void showPhaseImage(Machine& machine, RunState& run, MapKind kind);

enum class PhaseImageResult { Complete, Escaped, DamagedDirectory };

// The picture the menu entry shows before its prompt, for a data directory that holds
// the fields: opens paramet.dat, builds or opens phraster.dat, prints summary and legend
// and draws the cells. Files stay open; nothing is built or drawn for a paramet.dat that
// cannot belong to a ray computation or counts more rays than the per-ray fields hold.
PhaseImageResult drawStoredPhaseImage(Machine& machine, RunState& run, MapKind kind);

// The same picture of a stored run from a phase map of its rays (of a size the screen holds
// beside the summary and legend): the summary gives the map's size.
void drawPhaseMap(Machine& machine, const RunParameters& stored, MapKind kind,
                  const RasterMap& map);

}  // namespace pk
