#pragma once
// What a trace is told and what can end it, for those who only ask for a trace: the code that
// traces its rays and a surface overlap.
#include <array>
#include <cstdint>
#include <string>

namespace pk {

// A status 2 in the forward or return pass: an error in the optics data set.
struct SurfaceOverlap {
  int16_t surface = 0;  // 0: none
  bool returnPass = false;
};

// The three lines that report a surface overlap at surface i (code page 437), which every
// front end shows.
std::array<std::string, 3> overlapMessageLines(int16_t surface);

// A ray's direction in the plate's frame as the phase difference needs it: the sine of its
// angle against the plate normal and the cosine and sine of its azimuth turned to the
// crystal's axes. They depend on the ray alone, not on the crystal or the wavelength.
struct PlateAngles {
  double s = 0, cosPsi = 0, sinPsi = 0;
};

// Which code traces a batch of rays. Every path gives each ray exactly the bits traceRay
// gives it alone: the widest vector lanes the processor has (AVX2 where it has them, else
// the portable lanes), the portable lanes on any processor, or each ray on its own through
// traceRay, the plain reference.
enum class LanePath { Widest, Portable, OneRay };

// Whether the widest lanes of this processor are AVX2 lanes.
bool hasAvx2Lanes();

}  // namespace pk
