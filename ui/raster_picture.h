#pragma once
// The picture area every stored-run image shares: an n x n raster of 2 x 2 pixel cells in
// a viewport framed in white at (350, 200), cell (1, 1) at the bottom left.
#include <cstdint>
#include <functional>

#include "core/map_picture.h"
#include "core/stored_map.h"

namespace pk {

class GraphicsScreen;
class Machine;

// Viewport (350, 200) .. (350 + 2n, 200 + 2n) with its frame in colour 15 one pixel
// outside, world coordinates 0 .. 2n on both axes with y growing upwards.
void setUpRasterPicture(GraphicsScreen& graphics, int32_t n);

// Sets the four world points 2i - 1, 2i by 2j - 1, 2j of cell (i, j).
void paintRasterCell(GraphicsScreen& graphics, int32_t i, int32_t j, int colour);

// The key check after every cell: a waiting key is read; true when it was Esc.
bool escapeWhileDrawing(Machine& machine);

void setPicturePalette(GraphicsScreen& graphics, const Palette& palette);

// Paints cell (i, j) in colour(i, j), i from 1 to n (outer) and j from 1 to n (inner), with
// the key check after every cell; a cell of colour kUndrawn stays as it is. False when Esc
// stopped the drawing.
using CellColour = std::function<int(int32_t i, int32_t j)>;
bool paintRasterCells(Machine& machine, int32_t n, const CellColour& colour);
// The cells of a map in the colours of its picture.
bool paintMapCells(Machine& machine, const RasterMap& map, MapKind kind);
// The same for a stored map; a cell that could not be read throws its failure when its turn
// comes.
bool paintMapCells(Machine& machine, const StoredMap& map, MapKind kind);

}  // namespace pk
