#pragma once
// A ray that meets a surface before the previous one: an error in the optics data set, which
// ends the run, and the lines every front end reports it with.
#include <array>
#include <cstdint>
#include <string>

namespace pk {

// A status 2 in the forward or return pass.
struct SurfaceOverlap {
  int16_t surface = 0;  // 0: none
  bool returnPass = false;
};

// The three lines that report a surface overlap at surface i (code page 437).
std::array<std::string, 3> overlapMessageLines(int16_t surface);

}  // namespace pk
