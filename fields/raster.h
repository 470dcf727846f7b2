#pragma once
// The intensity raster of a run (raster.dat, n x n cells over the receiver square): the
// receiver resizing, the accumulation of the ray weights, the normalisation, and the
// displays drawn after the computation summary.
#include <cstdint>

namespace pk {

class Machine;
struct ProgramState;

// Every ray computation uses a raster of 101 x 101 cells.
inline constexpr int32_t kRasterSize = 101;

// The whole conversion at the end of a ray computation: raster.dat, optional resizing,
// accumulation, normalisation, the computation summary and the chosen display.
void convertToRaster(Machine& machine, ProgramState& state);

// Sets receiverHalfEdge to one more than the farthest landing coordinate (rounded).
void resizeReceiver(Machine& machine, ProgramState& state);

// Adds every ray's weight into its cell; max is the largest cell value afterwards.
void accumulateRaster(Machine& machine, ProgramState& state, int32_t n, float w, float& max);

// Writes the maximum line and divides every cell of the open raster.dat by max.
void normaliseRaster(Machine& machine, int16_t rasterFile, float max, int32_t n);

// The displays, drawn in the viewport (326, 166)-(594, 434) inside a white frame.
void showPointsOutput(Machine& machine, int16_t rasterFile, int32_t n);
void showRingsOutput(Machine& machine, ProgramState& state);
void showRadialsOutput(Machine& machine, ProgramState& state);

}  // namespace pk
