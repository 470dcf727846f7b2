#pragma once
// The ray grid and the options of the last ray computation, and the rules that build the
// grid: equal-area rings with a power-of-two number of points each, below the capacity.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pk {

struct OpticsDataSet;

struct BundleGrid {
  float bundleRadius = 0;
  int16_t ringCount = 1;
  int16_t outerRasterCount = 0;
  std::vector<int16_t> pointsPerRing = std::vector<int16_t>(2, 0);  // index 0 .. N
  int32_t totalRays = 0;
  float arcStep = 0;
};

// What the run shows after its summary: the rings, the points, the intensity image or the
// radials (answered k, p, i, r); None before the first run.
enum class OutputForm { None, Rings, Points, Intensity, Radials };
// Whether the receiver is resized to the landing points (r) or kept (e).
enum class Dimensioning { None, Resize, Keep };

struct RunOptions {
  int16_t reflectingSurface = 0;
  OutputForm outputForm = OutputForm::None;
  Dimensioning dimensioning = Dimensioning::None;
};

// Grids whose rings carry this many points or more are refused.
inline constexpr int32_t kRayCapacity = 352034;
inline constexpr float kMinimumBundleRadius = 0.1f;

enum class RadiusVerdict { Accepted, BelowMinimum, AboveFirstSurface, AboveParameterRange };
// 0.1 <= R <= the free radius of surface 1, and R to the nearest integer fits paramet.dat.
RadiusVerdict checkBundleRadius(float radius, const OpticsDataSet& optics);

// 16, 32, 64, 128, 256, 512 or 1024.
bool isOuterRasterCount(double count);

// The radius of ring k of N, as the grid holds it (a 32-bit float).
float gridRingRadius(float radius, int k, int ringCount);
// The number of arc steps s that fit on a ring of radius rk.
int32_t arcStepsOnRing(float rk, float arcStep);
// The power of two (8 .. 1024) of points for L arc steps.
int16_t pointsForArcSteps(int32_t arcSteps);

// The whole grid for R, N and M: pointsPerRing, arcStep and totalRays (with the central
// ray). It may lie above the capacity; see withinCapacity.
BundleGrid makeBundleGrid(float radius, int16_t ringCount, int16_t outerRasterCount);
bool withinCapacity(const BundleGrid& grid);

// Equal-area rings: a ray of ring k stands for 1 / pointsPerRing(k) of such an area; its
// weight is that share relative to a ray of ring 1.
float ringRayWeight(const BundleGrid& grid, int k);

// Ring k of a grid with its rays in ray order: rays firstRay .. lastRay() (counted from 1),
// one for each of its points.
struct RingRange {
  int k = 0;
  int16_t points = 0;
  int32_t firstRay = 0;
  int32_t lastRay() const { return firstRay + points - 1; }
};

// The rings 1 .. ringCount of pointsPerRing (element 0 unused) in order, each with its rays:
// for (const RingRange ring : RingRanges(grid)) ...
class RingRanges {
 public:
  RingRanges(const std::vector<int16_t>& pointsPerRing, int ringCount)
      : points_(pointsPerRing), ringCount_(ringCount) {}
  explicit RingRanges(const BundleGrid& grid) : RingRanges(grid.pointsPerRing, grid.ringCount) {}

  class Iterator {
   public:
    Iterator(const std::vector<int16_t>& points, int k, int32_t firstRay)
        : points_(&points),
          ring_{k, k < static_cast<int>(points.size()) ? points[k] : int16_t{0}, firstRay} {}
    const RingRange& operator*() const { return ring_; }
    Iterator& operator++() {
      ring_.firstRay += ring_.points;
      ++ring_.k;
      ring_.points = ring_.k < static_cast<int>(points_->size()) ? (*points_)[ring_.k] : 0;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return ring_.k != other.ring_.k; }

   private:
    const std::vector<int16_t>* points_;
    RingRange ring_;
  };
  Iterator begin() const { return Iterator(points_, 1, 1); }
  Iterator end() const { return Iterator(points_, ringCount_ + 1, 0); }

 private:
  const std::vector<int16_t>& points_;
  int ringCount_;
};

// Where ray r of the grid starts: ring k (1 .. N) and point j on it (1 ..); the central ray,
// the last, has ring 0 and point 0.
struct RayPlace {
  int16_t ring = 0;
  int16_t point = 0;
};
// Index r - 1 for ray r, totalRays entries.
std::vector<RayPlace> rayPlaces(const BundleGrid& grid);

// f < m <= n - 8 (and m at least 1).
bool isReflectingSurfaceAllowed(int32_t m, const OpticsDataSet& optics);
// The choice of a one-letter answer ("k", "p", "i", "r"; "r", "e"); nothing for any other.
std::optional<OutputForm> outputFormOf(const std::string& answer);
std::optional<Dimensioning> dimensioningOf(const std::string& answer);

}  // namespace pk
