// A map drawn without the screen: the screen's 2 x 2 cells, cell (1, 1) at the bottom left,
// in the palettes the screen is given.
#include "core/map_picture.h"

#include <gtest/gtest.h>

namespace pk {
namespace {

std::array<uint8_t, 3> pixel(const RgbImage& image, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
  return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

TEST(MapPicture, CellsAreTwoByTwoPixelsFromTheBottomLeft) {
  RasterMap map(3);
  map.at(1, 1) = 1;    // white
  map.at(3, 2) = 0.5;  // grey level 8 (7.5 to the even neighbour)
  const RgbImage picture = mapPicture(map, MapKind::Intensity);
  ASSERT_EQ(picture.width, 6);
  ASSERT_EQ(picture.height, 6);
  const std::array<uint8_t, 3> white = {255, 255, 255}, black = {0, 0, 0};
  const uint8_t grey = channel8(34);
  for (int x : {0, 1}) {
    for (int y : {4, 5}) EXPECT_EQ(pixel(picture, x, y), white) << x << "," << y;
  }
  for (int x : {4, 5}) {
    for (int y : {2, 3})
      EXPECT_EQ(pixel(picture, x, y), (std::array<uint8_t, 3>{grey, grey, grey}));
  }
  EXPECT_EQ(pixel(picture, 0, 0), black);
  EXPECT_EQ(pixel(picture, 2, 5), black);
}

TEST(MapPicture, PalettesAndColoursOfThePhaseImages) {
  const uint8_t greys[16] = {0, 4, 8, 13, 17, 21, 25, 29, 34, 38, 42, 46, 50, 55, 59, 63};
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(greyLevelPalette()[k], (std::array<uint8_t, 3>{greys[k], greys[k], greys[k]}));
  }
  EXPECT_EQ(phasePalette()[7], (std::array<uint8_t, 3>{0, 0, 12}));
  EXPECT_EQ(phasePalette()[8], (std::array<uint8_t, 3>{0, 9, 0}));
  RasterMap map(2);
  map.at(1, 1) = 5;     // total: entry 9; modulo: 5 - 2 pi = -1.28, entry 5
  map.at(2, 1) = 0.05;  // near zero: undrawn in both, black
  const RgbImage total = mapPicture(map, MapKind::PhaseTotal);
  const RgbImage modulo = mapPicture(map, MapKind::PhaseModulo);
  EXPECT_EQ(pixel(total, 0, 3), (std::array<uint8_t, 3>{0, channel8(18), 0}));
  EXPECT_EQ(pixel(modulo, 0, 3), (std::array<uint8_t, 3>{0, 0, channel8(27)}));
  EXPECT_EQ(pixel(total, 2, 3), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(mapKindOf("phase-mod2pi"), MapKind::PhaseModulo);
  EXPECT_FALSE(mapKindOf("phase"));
}

}  // namespace
}  // namespace pk
