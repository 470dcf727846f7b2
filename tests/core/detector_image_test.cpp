// The detector image of the ray mesh: light kept exactly, a known linear map's exact image,
// pixels that add up across sizes, and the same bits on any number of threads.
#include "core/detector_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "base/angles.h"
#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/fixed_data.h"
#include "core/polarisation.h"
#include "core/trace_plan.h"

namespace pk {
namespace {

double sum(const std::vector<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0);
}

// The arrays run in parallel, one entry per ray, and triangle corners index into them. The result
// of rays() holds a pointer to factor, so it must not outlive the mesh; that one factor becomes
// weighted[0] of the images.
struct Mesh {
  BundleGrid grid;
  std::vector<float> x, y;
  std::vector<double> weight, factor;
  MeshRays rays() const { return {x, y, weight, {&factor}}; }
};

// A traced run of the fixed data with the intensity factor of light along x.
Mesh tracedMesh() {
  const OpticsDataSet optics = fixedData();
  Mesh mesh{makeBundleGrid(10, 40, 256), {}, {}, {}, {}};
  const TracedBundle bundle = traceBundle(loadTracePlan(optics, 9), mesh.grid);
  const MeasuredRun run{optics, mesh.grid, bundle};
  mesh.x = bundle.x;
  mesh.y = bundle.y;
  mesh.weight = weightsAtPlate(run);
  mesh.factor = intensityFactors(fringeTermsOf(run, std::nullopt, "data"), Light{});
  return mesh;
}

// Half the edge of a square about the origin that holds every ray with weight, with one percent to
// spare. A triangle lies within its corners, so no light of the triangles kept falls outside. Rays
// without weight are passed over, as their landing points must not widen the square.
double halfEdgeAround(const Mesh& mesh) {
  double far = 0;
  for (size_t r = 0; r < mesh.x.size(); ++r) {
    if (mesh.weight[r] > 0)
      far = std::max({far, std::abs(mesh.x[r]) + 0.0, std::abs(mesh.y[r]) + 0.0});
  }
  return far * 1.01;
}

// One lost corner is enough to drop a triangle, since its image is spanned by all three landing
// points. The tests use this to work out independently which light should arrive.
bool alive(const PupilTriangle& t, const Mesh& mesh) {
  return mesh.weight[t.corners[0]] > 0 && mesh.weight[t.corners[1]] > 0 &&
         mesh.weight[t.corners[2]] > 0;
}

// The summed light shows gaps and overlaps, and the count shows a wrong division. Ring 1 forms a
// fan of pointsPerRing[1] triangles around the centre, and the band between rings k and k + 1 has
// one triangle for each point on either ring.
TEST(DetectorImage, TrianglesCoverThePupilPolygonOnce) {
  for (const BundleGrid& grid : {makeBundleGrid(1, 1, 16), makeBundleGrid(10, 40, 1024)}) {
    const std::vector<PupilTriangle> triangles = pupilTriangles(grid);
    double light = 0;
    for (const PupilTriangle& t : triangles) light += t.light;
    // The outer ring's polygon, in ring-1 ray units.
    const int n = grid.pointsPerRing[grid.ringCount];
    const double polygon = n / 2.0 * std::sin(kTwoPi / n) * grid.bundleRadius * grid.bundleRadius;
    // One unit of light is the disc's area shared among ringCount rings of equal area and then
    // among the points of ring 1. The polygon has slightly less area than the disc, so the sum
    // stays a little below the disc's total.
    const double unit =
        M_PI * grid.bundleRadius * grid.bundleRadius / (grid.ringCount * grid.pointsPerRing[1]);
    EXPECT_NEAR(light, polygon / unit, 1e-9 * light);
    size_t expected = grid.pointsPerRing[1];
    for (int k = 1; k < grid.ringCount; ++k) {
      expected += grid.pointsPerRing[k] + grid.pointsPerRing[k + 1];
    }
    EXPECT_EQ(triangles.size(), expected);
  }
}

TEST(DetectorImage, PixelsSumToTheLightOfTheTrianglesKept) {
  Mesh mesh = tracedMesh();
  mesh.weight[5] = 0;  // a lost ray takes its triangles with it
  const std::vector<PupilTriangle> triangles = pupilTriangles(mesh.grid);
  // The square is measured after ray 5 lost its weight, so it still encloses all the triangles
  // that remain and the sums can be compared without loss at the edge.
  const DetectorImages images = detectorImages(triangles, mesh.rays(), {300, halfEdgeAround(mesh)});
  double light = 0, behind = 0;
  int dropped = 0;
  for (const PupilTriangle& t : triangles) {
    if (!alive(t, mesh)) {
      ++dropped;
      continue;
    }
    light += t.light;
    // A linear factor averages to its corners' mean over the triangle.
    behind += t.light *
              (mesh.factor[t.corners[0]] + mesh.factor[t.corners[1]] + mesh.factor[t.corners[2]]) /
              3;
  }
  // The lost ray is a corner shared by several triangles. The lower bound leaves room for further
  // rays without weight from the trace itself.
  EXPECT_GE(dropped, 4);
  EXPECT_NEAR(sum(images.flux), light, 1e-9 * light);
  EXPECT_NEAR(sum(images.weighted[0]), behind, 1e-9 * behind);
  // Half the receiver keeps less, never more.
  const DetectorImages part =
      detectorImages(triangles, mesh.rays(), {300, halfEdgeAround(mesh) / 2});
  EXPECT_LT(sum(part.flux), light * 0.99);
}

// Under a linear map every triangle's area grows by the same determinant, here 1.5 * 1.2 + 0.3 *
// 0.4 = 1.92. The light per receiver area is therefore constant, and each pixel inside the image
// has a value known in advance.
TEST(DetectorImage, AMeshMappedLinearlyGivesItsExactImage) {
  Mesh mesh{makeBundleGrid(2, 20, 64), {}, {}, {}, {}};
  const double a = 1.5, b = 0.3, c = -0.4, d = 1.2, ox = 0.2, oy = -0.1;
  std::vector<double> px, py;
  for (int k = 1; k <= mesh.grid.ringCount; ++k) {
    const int n = mesh.grid.pointsPerRing[k];
    // Radii growing with the square root of k give every ring the same area, which the unit of
    // light below relies on.
    const double rk =
        std::sqrt(static_cast<double>(k) / mesh.grid.ringCount) * mesh.grid.bundleRadius;
    for (int j = 1; j <= n; ++j) {
      px.push_back(std::cos(j * (kTwoPi / n)) * rk);
      py.push_back(std::sin(j * (kTwoPi / n)) * rk);
    }
  }
  // The centre comes last, after the rings from the inside out. The corner indices of
  // pupilTriangles refer to this order, so another order would join the wrong rays.
  px.push_back(0);
  py.push_back(0);
  const auto factorAt = [](double u, double v) { return 2 + 0.5 * u - 0.25 * v; };
  for (size_t r = 0; r < px.size(); ++r) {
    // Landing points that floats hold exactly keep the map exact.
    mesh.x.push_back(static_cast<float>(a * px[r] + b * py[r] + ox));
    mesh.y.push_back(static_cast<float>(c * px[r] + d * py[r] + oy));
    mesh.weight.push_back(1);
  }
  // The factor as the landing points carry it, linear in the receiver coordinates.
  const double det = a * d - b * c;
  // Inverts the map: it subtracts the offset and applies the inverse matrix, which takes a
  // receiver point back to the pupil.
  const auto pupilOf = [&](double x, double y) {
    const double u = x - ox, v = y - oy;
    return std::array<double, 2>{(d * u - b * v) / det, (-c * u + a * v) / det};
  };
  for (size_t r = 0; r < px.size(); ++r) {
    const auto p = pupilOf(mesh.x[r], mesh.y[r]);
    mesh.factor.push_back(factorAt(p[0], p[1]));
  }
  // The mapped disc reaches about 3.3 in x and 2.6 in y, so it lies wholly inside the half edge of
  // 4.
  const DetectorFrame frame{64, 4};
  const DetectorImages images = detectorImages(pupilTriangles(mesh.grid), mesh.rays(), frame);
  const double unit = M_PI * 4 / (mesh.grid.ringCount * mesh.grid.pointsPerRing[1]);
  const double pitch = frame.pitch();
  const double density = 1 / (unit * det);
  // Inside the circle the outer polygon holds, the pixels are known to the rounding of the
  // landing points to floats, as the data fields hold them.
  const double inner = 2 * std::cos(M_PI / mesh.grid.pointsPerRing[mesh.grid.ringCount]);
  int inside = 0;
  for (int j = 0; j < frame.pixels; ++j) {
    for (int i = 0; i < frame.pixels; ++i) {
      // A pixel counts only if all four corners map into the circle inscribed in the outer
      // polygon. The circle is convex and the map linear, so the whole pixel is then covered by
      // triangles.
      bool within = true;
      for (const double cx : {-0.5, 0.5}) {
        for (const double cy : {-0.5, 0.5}) {
          const auto p = pupilOf(frame.centre(i) + cx * pitch, frame.centre(j) + cy * pitch);
          within = within && std::hypot(p[0], p[1]) < inner;
        }
      }
      if (!within) continue;
      ++inside;
      const double flux = images.flux[j * frame.pixels + i];
      EXPECT_NEAR(flux, density * pitch * pitch, 1e-5 * flux) << i << ", " << j;
      const auto centre = pupilOf(frame.centre(i), frame.centre(j));
      // The mean of a linear factor over a square is its value at the centre, so flux times that
      // value is the exact weighted pixel.
      EXPECT_NEAR(images.weighted[0][j * frame.pixels + i], flux * factorAt(centre[0], centre[1]),
                  1e-5 * flux)
          << i << ", " << j;
    }
  }
  EXPECT_GT(inside, 300);
  // Mirrored, every triangle folds over: the same light, the image mirrored.
  Mesh mirrored = mesh;
  // Negating x reverses the orientation of every triangle and sends column i to pixels - 1 - i.
  // Light computed from a signed area would come out negative or vanish here.
  for (float& x : mirrored.x) x = -x;
  const DetectorImages folded = detectorImages(pupilTriangles(mesh.grid), mirrored.rays(), frame);
  for (int j = 0; j < frame.pixels; ++j) {
    for (int i = 0; i < frame.pixels; ++i) {
      EXPECT_NEAR(folded.flux[j * frame.pixels + (frame.pixels - 1 - i)],
                  images.flux[j * frame.pixels + i], 1e-9 * density);
    }
  }
}

// Both images span the same square, so each coarse pixel is made up of exactly four fine ones. The
// factor 0.8 lets the edge cut through the mesh, which tests clipping there as well.
TEST(DetectorImage, BlocksOfTwoByTwoPixelsAreThePixelsOfHalfTheSize) {
  const Mesh mesh = tracedMesh();
  const std::vector<PupilTriangle> triangles = pupilTriangles(mesh.grid);
  const double h = halfEdgeAround(mesh) * 0.8;
  const DetectorImages fine = detectorImages(triangles, mesh.rays(), {512, h});
  const DetectorImages coarse = detectorImages(triangles, mesh.rays(), {256, h});
  const double largest = *std::max_element(coarse.flux.begin(), coarse.flux.end());
  for (int j = 0; j < 256; ++j) {
    for (int i = 0; i < 256; ++i) {
      for (size_t c = 0; c < 2; ++c) {
        const auto& f = c == 0 ? fine.flux : fine.weighted[0];
        const auto& g = c == 0 ? coarse.flux : coarse.weighted[0];
        const double block = f[(2 * j) * 512 + 2 * i] + f[(2 * j) * 512 + 2 * i + 1] +
                             f[(2 * j + 1) * 512 + 2 * i] + f[(2 * j + 1) * 512 + 2 * i + 1];
        EXPECT_NEAR(block, g[j * 256 + i], 1e-9 * largest) << i << ", " << j;
      }
    }
  }
}

// Floating-point sums depend on the order of addition, so exact equality demands that the order in
// which light is added to a pixel does not change with the number of threads.
TEST(DetectorImage, AnyThreadCountGivesTheSameBits) {
  const Mesh mesh = tracedMesh();
  const std::vector<PupilTriangle> triangles = pupilTriangles(mesh.grid);
  const DetectorImages one = detectorImages(triangles, mesh.rays(), {1000, 30}, 1);
  const DetectorImages many = detectorImages(triangles, mesh.rays(), {1000, 30}, 7);
  EXPECT_EQ(one.flux, many.flux);
  EXPECT_EQ(one.weighted, many.weighted);
}

// The brightest pixel, 4, is scaled to a mean of 1e4 counts, which makes 2500 counts per unit. Its
// standard deviation is the root of 1e4, or 100. A dark pixel has mean 0 and must stay at exactly
// 0.
TEST(DetectorImage, PhotonNoiseIsSeededAndScaledToTheBrightestPixel) {
  const std::vector<double> image = {0, 1, 2, 4, 4, 3};
  const PhotonImage a = photonCounts(image, 1e4, 7);
  EXPECT_EQ(a.counts, photonCounts(image, 1e4, 7).counts);
  EXPECT_NE(a.counts, photonCounts(image, 1e4, 8).counts);
  EXPECT_EQ(a.countsPerUnit, 2500);
  EXPECT_EQ(a.counts[0], 0);
  EXPECT_NEAR(a.counts[3], 1e4, 500);  // five standard deviations
  EXPECT_THROW(photonCounts(image, 0, 1), std::invalid_argument);
  // An image without light has no brightest pixel to scale by, so it is refused instead of
  // dividing by zero.
  EXPECT_THROW(photonCounts({0, 0}, 10, 1), std::invalid_argument);
  EXPECT_THROW(requireDetectorFrame({15, 1}), std::invalid_argument);
  EXPECT_THROW(requireDetectorFrame({4097, 1}), std::invalid_argument);
  EXPECT_THROW(requireDetectorFrame({16, 0}), std::invalid_argument);
}

}  // namespace
}  // namespace pk
