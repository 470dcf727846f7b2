#include "core/vector_lanes.h"

#include <cfloat>
#include <cmath>

#include "core/ray_batch.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PK_AVX2_LANES 1
#endif

namespace pk {

namespace portable_lanes {
namespace {

struct Vec {
  double v[4];
  static Vec all(double x) { return {{x, x, x, x}}; }
  static Vec load(const double* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static Vec fromFloats(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
  void store(double* p) const {
    for (int k = 0; k < 4; ++k) p[k] = v[k];
  }
  void storeAnywhere(double* p) const { store(p); }
  void storeFloats(float* p) const {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<float>(v[k]);
  }
};

struct Mask {
  bool on[4];
};

template <typename Op>
Vec lanewise(Vec a, Vec b, Op op) {
  Vec r;
  for (int k = 0; k < 4; ++k) r.v[k] = op(a.v[k], b.v[k]);
  return r;
}
template <typename Op>
Mask compared(Vec a, Vec b, Op op) {
  Mask r;
  for (int k = 0; k < 4; ++k) r.on[k] = op(a.v[k], b.v[k]);
  return r;
}

Vec operator+(Vec a, Vec b) {
  return lanewise(a, b, [](double x, double y) { return x + y; });
}
Vec operator-(Vec a, Vec b) {
  return lanewise(a, b, [](double x, double y) { return x - y; });
}
Vec operator*(Vec a, Vec b) {
  return lanewise(a, b, [](double x, double y) { return x * y; });
}
Vec operator/(Vec a, Vec b) {
  return lanewise(a, b, [](double x, double y) { return x / y; });
}
Mask operator<(Vec a, Vec b) {
  return compared(a, b, [](double x, double y) { return x < y; });
}
Mask operator>(Vec a, Vec b) {
  return compared(a, b, [](double x, double y) { return x > y; });
}
Mask operator<=(Vec a, Vec b) {
  return compared(a, b, [](double x, double y) { return x <= y; });
}
Mask operator>=(Vec a, Vec b) {
  return compared(a, b, [](double x, double y) { return x >= y; });
}
Mask operator==(Vec a, Vec b) {
  return compared(a, b, [](double x, double y) { return x == y; });
}
Vec sqrt(Vec a) {
  for (double& x : a.v) x = std::sqrt(x);
  return a;
}
Vec negated(Vec a) {
  for (double& x : a.v) x = -x;
  return a;
}
Vec rounded(Vec a) {
  for (double& x : a.v) x = std::nearbyint(x);
  return a;
}
Mask notFinite(Vec a) {
  Mask r;
  for (int k = 0; k < 4; ++k) r.on[k] = !std::isfinite(a.v[k]);
  return r;
}
Mask signBit(Vec a) {
  Mask r;
  for (int k = 0; k < 4; ++k) r.on[k] = std::signbit(a.v[k]);
  return r;
}
Vec select(Mask m, Vec a, Vec b) {
  for (int k = 0; k < 4; ++k) b.v[k] = m.on[k] ? a.v[k] : b.v[k];
  return b;
}
Vec atLeastZero(Vec a) {
  for (double& x : a.v) x = x < 0 ? 0 : x;
  return a;
}
Mask allLanes() {
  return {{true, true, true, true}};
}
Mask noLanes() {
  return {{false, false, false, false}};
}
Mask either(Mask a, Mask b) {
  for (int k = 0; k < 4; ++k) a.on[k] = a.on[k] || b.on[k];
  return a;
}
Mask both(Mask a, Mask b) {
  for (int k = 0; k < 4; ++k) a.on[k] = a.on[k] && b.on[k];
  return a;
}
Mask butNot(Mask a, Mask b) {
  for (int k = 0; k < 4; ++k) a.on[k] = a.on[k] && !b.on[k];
  return a;
}
int bits(Mask m) {
  return m.on[0] | m.on[1] << 1 | m.on[2] << 2 | m.on[3] << 3;
}

// The kernels are included as text, once here after the portable Vec and Mask and once
// below after the AVX2 ones inside the region built for AVX2: one source holds every formula
// for both kinds of lanes, and each copy is compiled with its own instructions. The .inc
// files need from Vec: all, load, fromFloats, store, storeAnywhere, storeFloats, + - * /,
// < > <= >= ==, sqrt, negated, rounded, atLeastZero, notFinite, signBit and select; from
// Mask: allLanes, noLanes, either, both, butNot and bits; and PK_LANE_STAGE, how a stage of
// the surface step is inlined.
#define PK_LANE_STAGE inline
#include "core/landing_lanes.inc"
#include "core/plate_lanes.inc"
#include "core/raster_lanes.inc"
#include "core/surface_lanes.inc"
#undef PK_LANE_STAGE

}  // namespace
}  // namespace portable_lanes

#if defined(PK_AVX2_LANES)
// Only the functions below are built for AVX2 (without FMA: nothing may be contracted);
// they run only where the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace avx2_lanes {
namespace {

struct Vec {
  __m256d v;
  static Vec all(double x) { return {_mm256_set1_pd(x)}; }
  static Vec load(const double* p) { return {_mm256_load_pd(p)}; }
  static Vec fromFloats(const float* p) { return {_mm256_cvtps_pd(_mm_loadu_ps(p))}; }
  void store(double* p) const { _mm256_store_pd(p, v); }
  void storeAnywhere(double* p) const { _mm256_storeu_pd(p, v); }
  // Each lane rounded to the nearest float in the current rounding mode, as a conversion does.
  void storeFloats(float* p) const { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
};

// A lane is on where its sign bit is set, the one bit that blendv and movemask read; the
// comparisons set all of its bits.
struct Mask {
  __m256d on;
};

Vec operator+(Vec a, Vec b) {
  return {_mm256_add_pd(a.v, b.v)};
}
Vec operator-(Vec a, Vec b) {
  return {_mm256_sub_pd(a.v, b.v)};
}
Vec operator*(Vec a, Vec b) {
  return {_mm256_mul_pd(a.v, b.v)};
}
Vec operator/(Vec a, Vec b) {
  return {_mm256_div_pd(a.v, b.v)};
}
// Ordered and quiet, as the comparisons of C++: false where either side is NaN.
Mask operator<(Vec a, Vec b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)};
}
Mask operator>(Vec a, Vec b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)};
}
Mask operator<=(Vec a, Vec b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)};
}
Mask operator>=(Vec a, Vec b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)};
}
Mask operator==(Vec a, Vec b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)};
}
Vec sqrt(Vec a) {
  return {_mm256_sqrt_pd(a.v)};
}
Vec negated(Vec a) {
  return {_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))};
}
// In the current rounding mode without the inexact exception: nearbyint.
Vec rounded(Vec a) {
  return {_mm256_round_pd(a.v, _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC)};
}
// |x| < infinity is false exactly for the infinities and NaN.
Mask notFinite(Vec a) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v);
  return {_mm256_cmp_pd(magnitude, _mm256_set1_pd(INFINITY), _CMP_NLT_UQ)};
}
// The lanes' own sign bits are the mask: only they are read.
Mask signBit(Vec a) {
  return {a.v};
}
Vec select(Mask m, Vec a, Vec b) {
  return {_mm256_blendv_pd(b.v, a.v, m.on)};
}
// max(0, x) keeps its second operand unless the first is greater: x itself where x is NaN or
// a zero of either sign, as x < 0 ? 0 : x does.
Vec atLeastZero(Vec a) {
  return {_mm256_max_pd(_mm256_setzero_pd(), a.v)};
}
Mask allLanes() {
  return {_mm256_castsi256_pd(_mm256_set1_epi64x(-1))};
}
Mask noLanes() {
  return {_mm256_setzero_pd()};
}
Mask either(Mask a, Mask b) {
  return {_mm256_or_pd(a.on, b.on)};
}
Mask both(Mask a, Mask b) {
  return {_mm256_and_pd(a.on, b.on)};
}
Mask butNot(Mask a, Mask b) {
  return {_mm256_andnot_pd(b.on, a.on)};
}
int bits(Mask m) {
  return _mm256_movemask_pd(m.on);
}

// The stages of the surface step are inlined into its loops, whatever their size, so that
// the vector values stay in registers.
#define PK_LANE_STAGE __attribute__((always_inline)) inline
#include "core/landing_lanes.inc"
#include "core/plate_lanes.inc"
#include "core/raster_lanes.inc"
#include "core/surface_lanes.inc"
#undef PK_LANE_STAGE

}  // namespace
}  // namespace avx2_lanes

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// The processor's AVX2 lanes are used where it and the operating system support them.
bool hasAvx2Lanes() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
// A processor without AVX2 lanes (WebAssembly): the portable ones everywhere.
namespace avx2_lanes = portable_lanes;
bool hasAvx2Lanes() {
  return false;
}
#endif

bool stepLaneVectors(RayLanes& lanes, int vectors, const SurfaceStep& step, bool reflect,
                     int16_t* status, bool avx2) {
  if (avx2) return avx2_lanes::stepAll(lanes, vectors, step, reflect, status);
  return portable_lanes::stepAll(lanes, vectors, step, reflect, status);
}

void passPlateLanes(const RayLanes& lanes, int vectors, const SavartPlate& plate, bool withPhase,
                    float* weights, PlateLanes& out, bool avx2) {
  if (avx2) {
    avx2_lanes::plateAll(lanes, vectors, plate, withPhase, weights, out);
  } else {
    portable_lanes::plateAll(lanes, vectors, plate, withPhase, weights, out);
  }
}

void storedCoordinates(const double* values, int count, float* out, bool avx2) {
  const int vectors = count / 4;
  if (avx2) {
    avx2_lanes::storedCoordinateVectors(values, vectors, out);
  } else {
    portable_lanes::storedCoordinateVectors(values, vectors, out);
  }
  for (int k = 4 * vectors; k < count; ++k) out[k] = storedCoordinate(values[k]);
}

void roundedCellCoordinates(const float* values, int count, double a, float w, double* out,
                            bool avx2) {
  if (avx2) {
    avx2_lanes::roundedCellCoordinates(values, count, a, w, out);
  } else {
    portable_lanes::roundedCellCoordinates(values, count, a, w, out);
  }
}

}  // namespace pk
