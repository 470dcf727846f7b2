#pragma once
// The intensity raster of a run (raster.dat, n x n cells over the receiver square): the
// receiver resizing, the accumulation of the ray weights and the normalisation.
#include <cstdint>

#include "core/bundle_grid.h"
#include "core/run_directory.h"

namespace pk {

class DataFields;
class RunObserver;

// Every ray computation uses a raster of 101 x 101 cells.
inline constexpr int32_t kRasterSize = 101;

struct LandingPoint {
  float x = 0;
  float y = 0;
};
// The landing point of a ray from xkoord_.dat and ykoord_.dat, read at the two sites.
LandingPoint readLandingPoint(DataFields& fields, const RunState& run, int32_t ray, int16_t siteX,
                              int16_t siteY);

// The whole conversion at the end of a ray computation: the raster size in paramet.dat, a new
// raster.dat, the optional resizing, accumulation and normalisation. Returns the receiver
// half edge the raster covers.
double convertToRaster(DataFields& fields, const BundleGrid& grid, Dimensioning dimensioning,
                       RunState& run, RunObserver& observer);

// One more than the farthest landing coordinate (rounded) of the rays.
double resizedHalfEdge(DataFields& fields, const RunState& run, int32_t totalRays);

// Adds every ray's weight into its cell of a receiver of half edge a and cell width w;
// returns the largest cell value afterwards.
float accumulateRaster(DataFields& fields, const RunState& run, int32_t totalRays, double a,
                       int32_t n, float w);

// Divides every cell of the open raster.dat by max.
void normaliseRaster(DataFields& fields, int16_t rasterFile, float max, int32_t n);

}  // namespace pk
