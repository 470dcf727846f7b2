/*
 * Turns the per-ray arrays of a run into a square map and a map into an RGB image. The kind of
 * picture selects the map (summed and normalised intensity, or phase) as well as the colour rule
 * and its palette, so mapOfKind and mapPicture need the same kind for one picture. Palette entries
 * stay on their 0 to 63 scale until channel8 converts them as the pixels are written.
 */
#include "core/map_picture.h"

#include <cmath>

#include "core/phase_raster.h"

namespace pk {
namespace {

// The levels lie 4.2 apart before rounding, so neighbours differ by 4 or 5: entries 1, 2 and 3 are
// 4, 8 and 13.
Palette makeGreyLevels() {
  Palette palette{};
  for (int k = 0; k < 16; ++k) {
    const auto level = static_cast<uint8_t>(std::nearbyint(63.0 * k / 15));
    palette[k] = {level, level, level};
  }
  return palette;
}

// Entry 7 has blue 12, not 9, while the green steps start at 9.
constexpr Palette kPhasePalette = {{
    {0, 0, 0},
    {0, 0, 63},
    {0, 0, 54},
    {0, 0, 45},
    {0, 0, 36},
    {0, 0, 27},
    {0, 0, 18},
    {0, 0, 12},
    {0, 9, 0},
    {0, 18, 0},
    {0, 27, 0},
    {0, 36, 0},
    {0, 45, 0},
    {0, 54, 0},
    {0, 63, 0},
    {63, 63, 63},
}};

}  // namespace

const Palette& greyLevelPalette() {
  static const Palette palette = makeGreyLevels();
  return palette;
}

const Palette& phasePalette() {
  return kPhasePalette;
}

std::optional<MapKind> mapKindOf(const std::string& word) {
  if (word == "intensity") return MapKind::Intensity;
  if (word == "phase-total") return MapKind::PhaseTotal;
  if (word == "phase-mod2pi") return MapKind::PhaseModulo;
  return std::nullopt;
}

const Palette& paletteOf(MapKind kind) {
  return kind == MapKind::Intensity ? greyLevelPalette() : phasePalette();
}

int greyLevel(float v) {
  // Written as a negation so that NaN ends here as well; converting it to int below would be
  // undefined.
  if (!(v > 0)) return 0;
  if (v >= 1) return 15;
  // 15 v is exact in 64 bits: a product just above a half is not rounded down onto it.
  return static_cast<int>(std::nearbyint(15.0 * v));
}

int cellColour(MapKind kind, float v) {
  switch (kind) {
    case MapKind::Intensity:
      return greyLevel(v);
    case MapKind::PhaseTotal:
      return totalPhaseColour(v);
    case MapKind::PhaseModulo:
      return moduloPhaseColour(v);
  }
  return kUndrawn;
}

// Both phase pictures share one map; they differ only in how cellColour reads its values.
RasterMap mapOfKind(MapKind kind, const RayArrays& rays, double a, int32_t n) {
  if (kind == MapKind::Intensity) {
    return normalisedIntensity(intensitySums(rays.x, rays.y, rays.i0, a, n));
  }
  return phaseMap(rays.x, rays.y, rays.delta, a, n);
}

RgbImage mapPicture(const RasterMap& map, MapKind kind) {
  const Palette& palette = paletteOf(kind);
  RgbImage image;
  image.width = image.height = kCellPixels * map.n;
  image.rgb.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3, 0);
  for (int32_t j = 1; j <= map.n; ++j) {
    for (int32_t i = 1; i <= map.n; ++i) {
      const int colour = cellColour(kind, map.at(i, j));
      const auto& entry = palette[colour == kUndrawn ? 0 : colour];
      // Row j counts upwards and y downwards: with n = 3, j = 3 starts at pixel row 0 and j = 1 at
      // pixel row 4.
      const int top = kCellPixels * (map.n - j);
      for (int y = top; y < top + kCellPixels; ++y) {
        for (int x = kCellPixels * (i - 1); x < kCellPixels * i; ++x) {
          uint8_t* pixel = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
          for (int c = 0; c < 3; ++c) pixel[c] = channel8(entry[c]);
        }
      }
    }
  }
  return image;
}

}  // namespace pk
