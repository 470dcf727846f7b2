#pragma once
// The image a detector records of a run: the pupil grid's neighbouring rays form triangles
// that cover the pupil polygon once; each triangle carries the light of its pupil area,
// spread evenly over the triangle its landing points span on the receiver, and a factor
// (the intensity behind the analyser per unit light) that varies linearly across it. Every
// pixel gets the exact area-weighted share of every triangle over it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pk {

struct BundleGrid;

// Three rays of the grid (indices in ray order) and the light of the pupil area between
// them, in the units of the ray weights: a ring-1 ray stands for 1.
struct PupilTriangle {
  int32_t corners[3];
  double light;
};
// Ring 1 with the central ray, then the rings k and k + 1 for k = 1 .. N - 1; made on
// `threads` threads (0: all), the same on any number.
std::vector<PupilTriangle> pupilTriangles(const BundleGrid& grid, int threads = 0);

inline constexpr int32_t kFewestDetectorPixels = 16;
inline constexpr int32_t kMostDetectorPixels = 4096;

// A square of pixels x pixels over the receiver from -halfEdge to halfEdge in x and y, mm.
struct DetectorFrame {
  int32_t pixels = 0;
  double halfEdge = 0;
  double pitch() const { return 2 * halfEdge / pixels; }
  // The centre of pixel i along either axis, mm.
  double centre(int32_t i) const { return -halfEdge + (i + 0.5) * pitch(); }
};
// Throws std::invalid_argument for pixels outside 16 ... 4096 or a half edge not above 0.
void requireDetectorFrame(const DetectorFrame& frame);

// The rays as the mesh needs them: landing points, the weight each brings (0: lost, its
// triangles are dropped) and up to kMostMeshFactors factors per ray to be spread linearly.
inline constexpr int kMostMeshFactors = 4;
struct MeshRays {
  const std::vector<float>& x;
  const std::vector<float>& y;
  const std::vector<double>& weight;
  std::vector<const std::vector<double>*> factors;
};

// Row j (from the lowest y) times pixels plus column i: the light reaching each pixel, and
// for each factor the light times the factor.
struct DetectorImages {
  DetectorFrame frame;
  std::vector<double> flux;
  std::vector<std::vector<double>> weighted;
};
DetectorImages detectorImages(const std::vector<PupilTriangle>& triangles, const MeshRays& rays,
                              const DetectorFrame& frame, int threads = 0);

// Photon counts drawn for an image whose brightest pixel gets `photons` on average: each
// pixel Poisson-distributed around its value times countsPerUnit.
struct PhotonImage {
  std::vector<double> counts;
  double countsPerUnit = 0;
};
// Throws std::invalid_argument when photons is not above 0 (and finite).
void requirePhotons(double photons);
// Throws std::invalid_argument when photons is not above 0 or the image is dark.
PhotonImage photonCounts(const std::vector<double>& image, double photons, uint64_t seed);

}  // namespace pk
