#pragma once
// The one current optical system: user surfaces followed by the nine system surfaces.
// Arrays are 1-based as the surfaces are numbered (index 0 is unused); bz has one element
// more than the others (the medium behind the last surface).
#include <cstdint>
#include <string>
#include <vector>

namespace pk {

// A surface's decentration: its axis tilted by tilt towards azimuth, both in radians.
struct Decentration {
  double tilt = 0;
  double azimuth = 0;
};

struct OpticsDataSet {
  std::string dataSetName = "keiner";
  int32_t systemNumber = 0;
  int16_t surfaceCount = 0;
  int16_t savartSurface = 0;
  int16_t focusLastSurface = 0;
  double wavelength = 0;
  double ordinaryIndex = 0;
  double extraordinaryIndex = 0;
  double receiverHalfEdge = 0;

  std::vector<double> sa;             // vertex distance in front of surface i, mm
  std::vector<double> r;              // curvature 1/R, 1/mm (0 = plane)
  std::vector<double> bz;             // index in front of surface i, 1 .. n + 1
  std::vector<double> fh;             // (free diameter / 2)^2, mm^2
  std::vector<Decentration> dezentr;  // of surface i
};

// A data set to work with: at least one user surface before the nine system surfaces.
bool isUsableDataSet(const OpticsDataSet& optics);

// Sizes the surface arrays for surfaceCount surfaces, all values zero.
void resizeSurfaceArrays(OpticsDataSet& optics);
// The nine system surfaces behind the k user surfaces: the Savart plate's neighbours, the
// plate and the receiver, whose free radius follows the receiver half edge.
void fillSystemSurfaces(OpticsDataSet& optics, int k);

// What the user types and sees (radius, diameter, degrees) and what the data set holds
// (curvature, squared half diameter, radians).
double curvatureOfRadius(double radius);
double squaredHalfDiameter(double diameter);
double diameterOf(double squaredHalf);
double degreesOf(double radians);

// The answers the entry and change dialogs accept, as the user types them.
inline constexpr double kLargestTiltDegrees = 5;
inline constexpr double kFullCircleDegrees = 360;
// A finite tilt of at most 5 degrees, an azimuth in 0 <= azimuth < 360 degrees.
bool decentrationAllowed(double tiltDegrees, double azimuthDegrees);
bool tiltAllowed(double tiltDegrees);
bool azimuthAllowed(double azimuthDegrees);
// A radius as typed is never 0 (a plane surface is answered "u"); a free diameter as typed
// is above 0. What they become must pass the data set's rules too (core/optics_checks.h).
bool radiusAllowed(double radius);
bool freeDiameterAllowed(double diameter);

// A tilt or azimuth in degrees, stored in radians: of surface i, and of both surfaces of the
// Savart plate, which tilts as a whole.
void setTilt(OpticsDataSet& optics, int i, double degrees);
void setAzimuth(OpticsDataSet& optics, int i, double degrees);
void setPlateTilt(OpticsDataSet& optics, double degrees);
void setPlateAzimuth(OpticsDataSet& optics, double degrees);

}  // namespace pk
