#include "core/detector_image.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>

#include "base/angles.h"
#include "core/bundle_grid.h"
#include "core/run_arguments.h"
#include "core/worker_threads.h"

namespace pk {
namespace {

struct PupilPoint {
  double x, y;
};

// Where the rays start, as the trace starts them; the central ray last, at the axis.
std::vector<PupilPoint> pupilPoints(const BundleGrid& grid) {
  std::vector<PupilPoint> points;
  points.reserve(static_cast<size_t>(grid.totalRays));
  std::map<int16_t, std::vector<PupilPoint>> circles;  // the unit circle of each ring size
  for (int k = 1; k <= grid.ringCount; ++k) {
    const int16_t n = grid.pointsPerRing[k];
    std::vector<PupilPoint>& circle = circles[n];
    if (circle.empty()) {
      const double beta = kTwoPi / n;
      for (int j = 1; j <= n; ++j) circle.push_back({std::cos(j * beta), std::sin(j * beta)});
    }
    const double rk = std::sqrt(static_cast<double>(k) / grid.ringCount) * grid.bundleRadius;
    for (const PupilPoint& p : circle) points.push_back({p.x * rk, p.y * rk});
  }
  points.push_back({0, 0});
  return points;
}

double triangleArea(const PupilPoint& a, const PupilPoint& b, const PupilPoint& c) {
  return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

// A convex polygon in pixel units (u along x, v along y), clipped step by step.
struct Polygon {
  int count = 0;
  double u[10], v[10];
};

// The part of the polygon on one side of u = bound (alongU) or v = bound.
Polygon clipped(const Polygon& p, bool alongU, double bound, bool keepAbove) {
  Polygon out;
  const auto side = [&](int i) {
    const double w = alongU ? p.u[i] : p.v[i];
    return keepAbove ? w - bound : bound - w;
  };
  constexpr int kRoom = sizeof(out.u) / sizeof(out.u[0]) - 1;
  for (int i = 0; i < p.count && out.count < kRoom; ++i) {
    const int j = (i + 1) % p.count;
    const double si = side(i), sj = side(j);
    if (si >= 0) {
      out.u[out.count] = p.u[i];
      out.v[out.count++] = p.v[i];
    }
    if ((si >= 0) != (sj >= 0)) {
      const double t = si / (si - sj);
      out.u[out.count] = alongU ? bound : p.u[i] + t * (p.u[j] - p.u[i]);
      out.v[out.count++] = alongU ? p.v[i] + t * (p.v[j] - p.v[i]) : bound;
    }
  }
  return out;
}

// The polygon cut in one pass at u = bound (alongU) or v = bound into the parts below and
// above; a corner on the line goes to both.
void split(const Polygon& p, bool alongU, double bound, Polygon& below, Polygon& above) {
  below.count = above.count = 0;
  constexpr int kRoom = sizeof(p.u) / sizeof(p.u[0]) - 1;
  const auto push = [](Polygon& q, double u, double v) {
    if (q.count < kRoom) {
      q.u[q.count] = u;
      q.v[q.count++] = v;
    }
  };
  for (int i = 0; i < p.count; ++i) {
    const int j = (i + 1) % p.count;
    const double si = (alongU ? p.u[i] : p.v[i]) - bound;
    const double sj = (alongU ? p.u[j] : p.v[j]) - bound;
    if (si <= 0) push(below, p.u[i], p.v[i]);
    if (si >= 0) push(above, p.u[i], p.v[i]);
    if ((si < 0 && sj > 0) || (si > 0 && sj < 0)) {
      const double t = si / (si - sj);
      const double u = alongU ? bound : p.u[i] + t * (p.u[j] - p.u[i]);
      const double v = alongU ? p.v[i] + t * (p.v[j] - p.v[i]) : bound;
      push(below, u, v);
      push(above, u, v);
    }
  }
}

// The extent of a polygon along u (alongU) or v.
std::pair<double, double> extentOf(const Polygon& p, bool alongU) {
  const double* w = alongU ? p.u : p.v;
  double low = w[0], high = w[0];
  for (int k = 1; k < p.count; ++k) {
    low = std::min(low, w[k]);
    high = std::max(high, w[k]);
  }
  return {low, high};
}

// Area and centroid, taken about the first corner so that small pieces far from the
// origin keep their digits.
struct Piece {
  double area = 0, u = 0, v = 0;
};
Piece pieceOf(const Polygon& p) {
  Piece piece;
  if (p.count < 3) return piece;
  double twiceArea = 0, cu = 0, cv = 0;
  for (int i = 1; i + 1 < p.count; ++i) {
    const double au = p.u[i] - p.u[0], av = p.v[i] - p.v[0];
    const double bu = p.u[i + 1] - p.u[0], bv = p.v[i + 1] - p.v[0];
    const double cross = au * bv - bu * av;
    twiceArea += cross;
    cu += cross * (au + bu);
    cv += cross * (av + bv);
  }
  if (twiceArea == 0) return piece;
  piece.area = std::abs(twiceArea) / 2;
  piece.u = p.u[0] + cu / (3 * twiceArea);
  piece.v = p.v[0] + cv / (3 * twiceArea);
  return piece;
}

// A triangle on the receiver in pixel units with its light and the plane of each factor.
struct LandedTriangle {
  Polygon corners;
  double density = 0;  // light per unit pixel area
  double light = 0;
  bool point = false;  // spans no area: all its light at its centroid
  struct Plane {
    double f0, fu, fv;
  };
  int planeCount = 0;
  Plane planes[kMostMeshFactors];
  double factorAt(int c, double u, double v) const {
    const Plane& p = planes[c];
    return p.f0 + p.fu * (u - corners.u[0]) + p.fv * (v - corners.v[0]);
  }
};

// Smaller receiver areas (in pixels) count as none: the light goes to one point.
constexpr double kPointArea = 1e-12;

LandedTriangle landed(const PupilTriangle& t, const MeshRays& rays, const DetectorFrame& frame) {
  LandedTriangle l;
  const double pitch = frame.pitch();
  l.corners.count = 3;
  for (int c = 0; c < 3; ++c) {
    l.corners.u[c] = (rays.x[t.corners[c]] + frame.halfEdge) / pitch;
    l.corners.v[c] = (rays.y[t.corners[c]] + frame.halfEdge) / pitch;
  }
  const double du1 = l.corners.u[1] - l.corners.u[0], dv1 = l.corners.v[1] - l.corners.v[0];
  const double du2 = l.corners.u[2] - l.corners.u[0], dv2 = l.corners.v[2] - l.corners.v[0];
  const double cross = du1 * dv2 - du2 * dv1;
  l.light = t.light;
  l.point = !(std::abs(cross) / 2 > kPointArea);
  l.density = l.point ? 0 : t.light / (std::abs(cross) / 2);
  for (const std::vector<double>* factor : rays.factors) {
    const double f0 = (*factor)[t.corners[0]];
    const double df1 = (*factor)[t.corners[1]] - f0, df2 = (*factor)[t.corners[2]] - f0;
    LandedTriangle::Plane& plane = l.planes[l.planeCount++];
    if (l.point) {
      plane = {(f0 + (*factor)[t.corners[1]] + (*factor)[t.corners[2]]) / 3, 0, 0};
    } else {
      plane = {f0, (df1 * dv2 - df2 * dv1) / cross, (du1 * df2 - du2 * df1) / cross};
    }
  }
  return l;
}

class ImageSums {
 public:
  ImageSums(DetectorImages& images) : images_(images), pixels_(images.frame.pixels) {}
  void add(int32_t i, int32_t j, const LandedTriangle& t, double light, double u, double v) {
    const size_t at = static_cast<size_t>(j) * pixels_ + i;
    images_.flux[at] += light;
    for (int c = 0; c < t.planeCount; ++c) {
      images_.weighted[c][at] += light * t.factorAt(c, u, v);
    }
  }

 private:
  DetectorImages& images_;
  int32_t pixels_;
};

int32_t cellOf(double w) {
  return static_cast<int32_t>(std::floor(w));
}

// The polygon cut into pieces along one axis, cell by cell from `first` to before `end`;
// each piece with its cell goes to take(cell, piece). The cells before `first` are cut
// away at once.
template <typename Take>
void cutIntoCells(Polygon rest, bool alongU, int32_t first, int32_t end, Take&& take) {
  const auto [low, high] = extentOf(rest, alongU);
  int32_t cell = cellOf(low);
  if (cell < first) {
    rest = clipped(rest, alongU, first, true);
    cell = first;
  }
  const int32_t last = std::min(end - 1, cellOf(high));
  Polygon piece;
  for (; cell <= last && rest.count >= 3; ++cell) {
    if (cell == cellOf(high)) {
      take(cell, rest);
      return;
    }
    Polygon above;
    split(rest, alongU, cell + 1, piece, above);
    take(cell, piece);
    rest = above;
  }
}

// The triangle's share of the pixels of rows first .. end - 1: cut into rows, each row into
// pixels. The rows of an image are always cut in the same bands, so that a pixel gets the
// same bits on any number of threads.
void spreadOverRows(const LandedTriangle& t, int32_t first, int32_t end, int32_t pixels,
                    ImageSums& sums) {
  const Polygon& c = t.corners;
  if (t.point) {
    const double u = (c.u[0] + c.u[1] + c.u[2]) / 3, v = (c.v[0] + c.v[1] + c.v[2]) / 3;
    const int32_t i = cellOf(u), j = cellOf(v);
    if (i >= 0 && i < pixels && j >= first && j < end) sums.add(i, j, t, t.light, u, v);
    return;
  }
  cutIntoCells(c, false, first, end, [&](int32_t j, const Polygon& row) {
    cutIntoCells(row, true, 0, pixels, [&](int32_t i, const Polygon& cell) {
      const Piece piece = pieceOf(cell);
      if (piece.area > 0) sums.add(i, j, t, t.density * piece.area, piece.u, piece.v);
    });
  });
}

// The rows of the pixels where a triangle may put light, clamped to the image.
std::pair<int32_t, int32_t> rowsOf(const PupilTriangle& t, const MeshRays& rays,
                                   const DetectorFrame& frame) {
  const int32_t pixels = frame.pixels;
  const double pitch = frame.pitch();
  double vs[3];
  for (int c = 0; c < 3; ++c) vs[c] = (rays.y[t.corners[c]] + frame.halfEdge) / pitch;
  const double vLow = std::min({vs[0], vs[1], vs[2]});
  const double vHigh = std::max({vs[0], vs[1], vs[2]});
  if (!(vHigh >= 0 && vLow < pixels)) return {0, -1};
  return {std::max(0, cellOf(vLow)), std::min(pixels - 1, cellOf(vHigh))};
}

}  // namespace

std::vector<PupilTriangle> pupilTriangles(const BundleGrid& grid, int threads) {
  const std::vector<PupilPoint> points = pupilPoints(grid);
  const double unit = 3.14159265358979323846 * grid.bundleRadius * grid.bundleRadius /
                      (static_cast<double>(grid.ringCount) * grid.pointsPerRing[1]);
  const auto made = [&](int32_t a, int32_t b, int32_t c) {
    return PupilTriangle{{a, b, c}, triangleArea(points[a], points[b], points[c]) / unit};
  };
  // Where the triangles of each annulus start: the fan of ring 1 first, then n_k + n_k+1
  // for the annulus between rings k and k + 1; and each annulus's first ray of ring k.
  const int32_t n1 = grid.pointsPerRing[1];
  std::vector<size_t> start = {static_cast<size_t>(n1)};
  std::vector<int32_t> firstRay = {0};
  for (int k = 1; k < grid.ringCount; ++k) {
    start.push_back(start.back() + grid.pointsPerRing[k] + grid.pointsPerRing[k + 1]);
    firstRay.push_back(firstRay.back() + grid.pointsPerRing[k]);
  }
  std::vector<PupilTriangle> triangles(start.back());
  const int32_t central = static_cast<int32_t>(points.size()) - 1;
  for (int32_t j = 0; j < n1; ++j) triangles[j] = made(central, j, (j + 1) % n1);
  const int annuli = grid.ringCount - 1;
  constexpr int kAnnuliPerTask = 16;
  runTasks(threadsFor(threads), (annuli + kAnnuliPerTask - 1) / kAnnuliPerTask, [&](int task) {
    const int last = std::min(annuli, (task + 1) * kAnnuliPerTask);
    for (int k = task * kAnnuliPerTask + 1; k <= last; ++k) {
      const int32_t n = grid.pointsPerRing[k], m = grid.pointsPerRing[k + 1];
      const int32_t inner = firstRay[k - 1], outer = inner + n;
      // Position p of a ring lies at p / points of a turn: point p, point `points` for 0.
      const auto innerRay = [&](int32_t p) { return inner + (p + n - 1) % n; };
      const auto outerRay = [&](int32_t p) { return outer + (p + m - 1) % m; };
      size_t at = start[k - 1];
      int32_t pi = 0, po = 0;
      while (pi < n || po < m) {
        const bool outerNext = po < m && (pi == n || static_cast<int64_t>(po + 1) * n <=
                                                         static_cast<int64_t>(pi + 1) * m);
        if (outerNext) {
          triangles[at++] = made(innerRay(pi), outerRay(po), outerRay(po + 1));
          ++po;
        } else {
          triangles[at++] = made(innerRay(pi), outerRay(po), innerRay(pi + 1));
          ++pi;
        }
      }
    }
  });
  return triangles;
}

void requireDetectorFrame(const DetectorFrame& frame) {
  if (frame.pixels < kFewestDetectorPixels || frame.pixels > kMostDetectorPixels) {
    throw std::invalid_argument("pixels " + std::to_string(frame.pixels) + " is outside " +
                                std::to_string(kFewestDetectorPixels) + " ... " +
                                std::to_string(kMostDetectorPixels));
  }
  if (!(std::isfinite(frame.halfEdge) && frame.halfEdge > 0)) {
    throw std::invalid_argument("half edge " + numberText(frame.halfEdge) + " mm is not above 0");
  }
}

DetectorImages detectorImages(const std::vector<PupilTriangle>& triangles, const MeshRays& rays,
                              const DetectorFrame& frame, int threads) {
  requireDetectorFrame(frame);
  if (rays.factors.size() > static_cast<size_t>(kMostMeshFactors)) {
    throw std::invalid_argument("more than " + std::to_string(kMostMeshFactors) +
                                " factors per ray");
  }
  const int32_t pixels = frame.pixels;
  const size_t cells = static_cast<size_t>(pixels) * pixels;
  DetectorImages images{
      frame, std::vector<double>(cells, 0.0),
      std::vector<std::vector<double>>(rays.factors.size(), std::vector<double>(cells, 0.0))};
  // Bands of rows, each with the triangles over it in their order: sorted into bands chunk
  // by chunk of triangles, side by side, and taken chunk after chunk.
  const int32_t bandRows = std::max<int32_t>(1, pixels / 128);
  const int32_t bands = (pixels + bandRows - 1) / bandRows;
  const size_t chunk = 16384;
  const int chunks = static_cast<int>((triangles.size() + chunk - 1) / chunk);
  std::vector<std::vector<std::vector<int32_t>>> inBand(
      static_cast<size_t>(chunks), std::vector<std::vector<int32_t>>(static_cast<size_t>(bands)));
  runTasks(threadsFor(threads), chunks, [&](int c) {
    const size_t end = std::min(triangles.size(), (c + 1) * chunk);
    for (size_t t = c * chunk; t < end; ++t) {
      const PupilTriangle& tri = triangles[t];
      if (rays.weight[tri.corners[0]] == 0 || rays.weight[tri.corners[1]] == 0 ||
          rays.weight[tri.corners[2]] == 0) {
        continue;
      }
      const auto [low, high] = rowsOf(tri, rays, frame);
      for (int32_t b = low / bandRows; b <= high / bandRows && high >= low; ++b) {
        inBand[c][b].push_back(static_cast<int32_t>(t));
      }
    }
  });
  runTasks(threadsFor(threads), bands, [&](int b) {
    ImageSums sums(images);
    const int32_t first = b * bandRows, end = std::min(pixels, first + bandRows);
    for (const std::vector<std::vector<int32_t>>& part : inBand) {
      for (const int32_t t : part[b]) {
        spreadOverRows(landed(triangles[t], rays, frame), first, end, pixels, sums);
      }
    }
  });
  return images;
}

void requirePhotons(double photons) {
  if (!(std::isfinite(photons) && photons > 0)) {
    throw std::invalid_argument("photons " + numberText(photons) + " is not above 0");
  }
}

PhotonImage photonCounts(const std::vector<double>& image, double photons, uint64_t seed) {
  requirePhotons(photons);
  const double brightest = image.empty() ? 0 : *std::max_element(image.begin(), image.end());
  if (!(brightest > 0)) throw std::invalid_argument("no light reaches the detector");
  PhotonImage noisy;
  noisy.countsPerUnit = photons / brightest;
  std::mt19937_64 random(seed);
  noisy.counts.reserve(image.size());
  for (const double value : image) {
    const double mean = std::max(0.0, value * noisy.countsPerUnit);
    std::poisson_distribution<long long> draw(mean > 0 ? mean : 1);
    noisy.counts.push_back(mean > 0 ? static_cast<double>(draw(random)) : 0.0);
  }
  return noisy;
}

}  // namespace pk
