#pragma once
// The surface step on whole vectors of four lanes, once with AVX2 instructions and once in
// portable code. Both evaluate every formula of the single-ray step in the same order with
// the same operations (addition, multiplication, division, square root, comparison and
// selection are exact in vector form), so every lane gets the bits of the single ray.
#include <cstdint>

#include "core/surface_trace.h"

namespace pk {

// One step of the first vectors * 4 lanes: transfer, intersection, aperture, then refraction
// or reflection, leaving each lane's status in status[lane]. A failed step leaves its lane as
// the single-ray step does. Returns whether any lane failed.
bool stepLaneVectors(RayBatch::Lanes& lanes, int vectors, const SurfaceStep& step, bool reflect,
                     int16_t* status, bool avx2);

}  // namespace pk
