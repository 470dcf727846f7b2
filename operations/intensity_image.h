#pragma once
// The grey-level intensity image of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct RasterMap;
struct RunParameters;
struct RunState;
class StoredMap;

// Run > Intensitaetsbild: directory selection, summary, picture, Enter prompt.
void showIntensityImage(Machine& machine, RunState& run);

// Reads the run parameters of the open paramet.dat into the image's own copy, clears the
// graphics screen and prints the summary block; n is the raster size. False, with the
// screen untouched, when paramet.dat cannot belong to a ray computation.
bool showStoredRunSummary(Machine& machine, const RunState& run, int32_t& n);

// The picture the menu entry shows before its prompt: summary and grey levels of the
// open raster.dat and paramet.dat. False when paramet.dat is damaged (nothing drawn).
bool drawStoredIntensityImage(Machine& machine, const RunState& run);

// Draws a raster (raster.dat as stored, or in memory) as 16 grey levels; returns early on Esc.
void drawIntensityImage(Machine& machine, const StoredMap& raster);
void drawIntensityImage(Machine& machine, const RasterMap& raster);

// The same picture of a stored run from an intensity map of its rays (of a size the screen
// holds beside the summary): the summary, which gives the map's size, then its grey levels.
void drawIntensityMap(Machine& machine, const RunParameters& stored, const RasterMap& map);

}  // namespace pk
