#pragma once
// The grey-level intensity image of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct RunState;

// Run > Intensitaetsbild: directory selection, summary, picture, Enter prompt.
void showIntensityImage(Machine& machine, RunState& run);

// Reads the run parameters of the open paramet.dat into the image's own copy, clears the
// graphics screen and prints the summary block; n is the raster size. False, with the
// screen untouched, when paramet.dat cannot belong to a ray computation.
bool showStoredRunSummary(Machine& machine, const RunState& run, int32_t& n);

// The picture the menu entry shows before its prompt: summary and grey levels of the
// open raster.dat and paramet.dat. False when paramet.dat is damaged (nothing drawn).
bool drawStoredIntensityImage(Machine& machine, const RunState& run);

// Draws raster.dat (open under rasterFile) as 16 grey levels; returns early on Esc.
void drawIntensityImage(Machine& machine, int16_t rasterFile, int32_t n);

// The grey level of a normalised intensity: 15 v to the nearest integer, halves to even;
// values below 0 (or not a number) give 0, values above 1 give 15.
int greyLevel(float v);

}  // namespace pk
