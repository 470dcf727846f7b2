#pragma once
// The ray grid and the options of the last ray computation.
#include <cstdint>
#include <string>
#include <vector>

namespace pk {

struct BundleGrid {
  float bundleRadius = 0;
  int16_t ringCount = 1;
  int16_t outerRasterCount = 0;
  std::vector<int16_t> pointsPerRing = std::vector<int16_t>(2, 0);  // index 0 .. N
  int32_t totalRays = 0;
  float arcStep = 0;
};

struct RunOptions {
  int16_t reflectingSurface = 0;
  std::string outputForm;    // "k", "p", "i" or "r"
  std::string dimensioning;  // "r" or "e"
};

}  // namespace pk
