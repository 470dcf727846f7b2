/*
 * Paints an n x n raster column by column, each cell as a block of world points. The viewport and
 * world set by setUpRasterPicture must be in place before cells are plotted. Both map overloads
 * only supply a colour lookup to the shared loop, which asks for a cell's colour just before
 * painting it.
 */
#include "ui/raster_picture.h"

#include "core/phase_raster.h"
#include "platform/machine.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

constexpr int kLeft = 350;
constexpr int kTop = 200;
constexpr int kFrameColour = 15;

}  // namespace

void setUpRasterPicture(GraphicsScreen& graphics, int32_t n) {
  graphics.setViewport(kLeft, kTop, kLeft + 2 * n, kTop + 2 * n, kFrameColour);
  graphics.setWorld(0, 0, 2 * n, 2 * n);
}

// Cell (3, 1) fills x 5 to 6 and y 1 to 2; indices start at 1, so no cell reaches world coordinate
// 0.
void paintRasterCell(GraphicsScreen& graphics, int32_t i, int32_t j, int colour) {
  for (int32_t x = 2 * i - 1; x <= 2 * i; ++x) {
    for (int32_t y = 2 * j - 1; y <= 2 * j; ++y) graphics.plot(x, y, colour);
  }
}

bool escapeWhileDrawing(Machine& machine) {
  return machine.readKeyNoWait() == kEscape;
}

void setPicturePalette(GraphicsScreen& graphics, const Palette& palette) {
  for (int k = 0; k < 16; ++k) graphics.setPalette(k, palette[k][0], palette[k][1], palette[k][2]);
}

bool paintRasterCells(Machine& machine, int32_t n, const CellColour& colour) {
  GraphicsScreen& graphics = machine.graphics();
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      const int c = colour(i, j);
      if (c != kUndrawn) paintRasterCell(graphics, i, j, c);
      // Undrawn cells are checked too, and Esc after the very last cell still gives false.
      if (escapeWhileDrawing(machine)) return false;
    }
  }
  return true;
}

bool paintMapCells(Machine& machine, const RasterMap& map, MapKind kind) {
  return paintRasterCells(machine, map.n,
                          [&](int32_t i, int32_t j) { return cellColour(kind, map.at(i, j)); });
}

bool paintMapCells(Machine& machine, const StoredMap& map, MapKind kind) {
  return paintRasterCells(machine, map.size(),
                          [&](int32_t i, int32_t j) { return cellColour(kind, map.at(i, j)); });
}

}  // namespace pk
