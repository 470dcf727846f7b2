#pragma once
// Computations on whole vectors of four lanes, once with AVX2 instructions and once in
// portable code: the surface step, the Savart plate, the landing coordinates as they are stored
// and the raster's cell coordinates. Both evaluate every formula in the same order with the
// same operations as the plain code (addition, multiplication, division, square root,
// rounding, comparison, selection and conversion are exact in vector form; the plate's sines,
// cosines and arcs are the same calls, lane by lane), so every lane gets the bits of the plain
// evaluation.
#include <cstdint>

namespace pk {

struct PlateLanes;
struct RayLanes;
struct SavartPlate;
struct SurfaceStep;

// One step of the first vectors * 4 lanes: transfer, intersection, aperture, then refraction
// or reflection, leaving each lane's status in status[lane]. A failed step leaves its lane as
// the single-ray step does. Returns whether any lane failed.
bool stepLaneVectors(RayLanes& lanes, int vectors, const SurfaceStep& step, bool reflect,
                     int16_t* status, bool avx2);

// The plate in front of which the first vectors * 4 lanes stand: their angles, and with the
// phase their phase differences and weights (as savartPlatePhase, a lane whose phase is not
// finite made lost: phase 0, weight 0), in out.
void passPlateLanes(const RayLanes& lanes, int vectors, const SavartPlate& plate, bool withPhase,
                    float* weights, PlateLanes& out, bool avx2);

// storedCoordinate(values[k]) for k = 0 .. count - 1 (values aligned to whole vectors).
void storedCoordinates(const double* values, int count, float* out, bool avx2);

// nearbyint((values[k] + a) / w) in 64 bits for k = 0 .. count - 1.
void roundedCellCoordinates(const float* values, int count, double a, float w, double* out,
                            bool avx2);

}  // namespace pk
