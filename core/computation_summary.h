#pragma once
// The computation summary block: a run's system and computation parameters.
#include <cstdint>
#include <string>
#include <vector>

namespace pk {

struct SummaryValues {
  double edge = 0;     // edge length of the receiver square, mm
  int32_t system = 0;  // system number
  float radius = 0;    // pupil radius of the bundle
  int16_t rings = 0;
  int16_t outer = 0;
  int32_t rays = 0;
  int16_t mirror = 0;
  int32_t n = 0;  // raster size
};

// One labelled value of the block; both texts are code page 437, the value in the screen
// number format (the "n * n" of the raster in one text).
struct SummaryEntry {
  std::string label;
  std::string value;
};

// The heading rows of the block (code page 437).
std::string summaryHeading();           // row 2
std::string summaryParameterHeading();  // row 8
// Rows 9 to 16: the eight labels with their values, in the order of the block.
std::vector<SummaryEntry> summaryEntries(const SummaryValues& values);
// All 16 rows of the block as they are written (rows 1 and 3 to 7 empty).
std::vector<std::string> computationSummaryLines(const SummaryValues& values);

}  // namespace pk
