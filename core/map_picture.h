#pragma once
// The colours of the stored-run pictures, kept here for the screen and for pictures drawn
// without it: the grey levels of the intensity image, the phase palette of the two phase
// images, the palette entry of a cell's value in each, and a map drawn as the screen draws
// its cells.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/rgb_image.h"
#include "core/raster_maps.h"

namespace pk {

// 16 entries of red, green and blue on the scale 0 to 63.
using Palette = std::array<std::array<uint8_t, 3>, 16>;

// Entry k the grey 63 k / 15 to the nearest integer.
const Palette& greyLevelPalette();
// Blue for negative, green for positive phases, brighter with the magnitude.
const Palette& phasePalette();

// The three pictures of a stored run, named as the command line names them.
enum class MapKind { Intensity, PhaseTotal, PhaseModulo };
std::optional<MapKind> mapKindOf(const std::string& word);  // intensity, phase-total, phase-mod2pi
const Palette& paletteOf(MapKind kind);

// The grey level of a normalised intensity: 15 v to the nearest integer, halves to even;
// values below 0 (or not a number) give 0, values above 1 give 15.
int greyLevel(float v);
// The palette entry of a cell of value v in the picture, or kUndrawn (the cell stays black).
int cellColour(MapKind kind, float v);

// The rays of a run in ray order, as its per-ray fields hold them.
struct RayArrays {
  const std::vector<float>& x;
  const std::vector<float>& y;
  const std::vector<float>& i0;
  const std::vector<float>& delta;
};
// The n x n map a picture of that kind shows over a receiver of half edge a: the normalised
// intensity raster, or the phase raster.
RasterMap mapOfKind(MapKind kind, const RayArrays& rays, double a, int32_t n);

// The screen paints a cell as 2 x 2 pixels.
inline constexpr int kCellPixels = 2;
// The cells of the map as the screen paints them: row by row from the top, cell (1, n) at
// the top left, an undrawn cell in palette entry 0; 2n x 2n pixels.
RgbImage mapPicture(const RasterMap& map, MapKind kind);

}  // namespace pk
