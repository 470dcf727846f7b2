// The built-in data set of nine user surfaces, the first five of which form the focusing
// objective.
#include "core/fixed_data.h"

namespace pk {

namespace {

// As a user would type them: vertex distance, radius, index in front, free diameter.
struct FixedSurface {
  double sa;
  double radius;
  double bz;
  double diameter;
};

constexpr int kFixedUserSurfaces = 9;
constexpr FixedSurface kFixedSurfaces[kFixedUserSurfaces] = {
    {10, 80.79, 1.0, 20.2},        {3.96, 27.235, 1.65221, 19.8},   {29.297, 68.58, 1.0, 30.4},
    {2.87, 24.025, 1.52928, 30.8}, {11.08, -51.725, 1.51859, 31.2}, {156.9, 26.955, 1.0, 13.8},
    {1.4, 6.925, 1.58564, 12.6},   {6.9, -11.62, 1.435, 12.6},      {1.4, 123.66, 1.52928, 19.8},
};

}  // namespace

OpticsDataSet fixedData() {
  OpticsDataSet optics;
  optics.surfaceCount = kFixedUserSurfaces + 9;
  optics.dataSetName = "Festdaten";
  optics.systemNumber = 888888;
  optics.wavelength = 0.0006328;
  optics.savartSurface = 12;
  optics.focusLastSurface = 5;
  resizeSurfaceArrays(optics);
  optics.ordinaryIndex = 1.54295;
  optics.extraordinaryIndex = 1.55202;
  optics.receiverHalfEdge = 120;
  for (int i = 1; i <= kFixedUserSurfaces; ++i) {
    const FixedSurface& surface = kFixedSurfaces[i - 1];
    optics.sa[i] = surface.sa;
    optics.r[i] = curvatureOfRadius(surface.radius);
    optics.bz[i] = surface.bz;
    optics.fh[i] = squaredHalfDiameter(surface.diameter);
  }
  fillSystemSurfaces(optics, kFixedUserSurfaces);
  return optics;
}

}  // namespace pk
