#pragma once
// paramet.dat: a run's parameters, N + 9 longs for N rings, with one writer and one reader.
#include <cstdint>
#include <vector>

#include "core/computation_summary.h"

namespace pk {

class DataFields;

// The element numbers of paramet.dat for a run of ringCount rings.
struct ParametLayout {
  int32_t ringCount = 0;
  static constexpr int32_t radius() { return 1; }
  static constexpr int32_t rings() { return 2; }
  static constexpr int32_t outer() { return 3; }
  static constexpr int32_t pointsOfRing(int32_t k) { return 3 + k; }
  int32_t totalRays() const { return ringCount + 4; }
  int32_t mirror() const { return ringCount + 5; }
  int32_t halfEdge() const { return ringCount + 6; }
  int32_t rasterSize() const { return ringCount + 7; }
  int32_t system() const { return ringCount + 8; }
  int32_t elementCount() const { return ringCount + 9; }
};

struct RunParameters {
  float bundleRadius = 0;
  int16_t ringCount = 0;
  int16_t outerRasterCount = 0;
  std::vector<int16_t> pointsPerRing;  // 1 .. N (element 0 unused)
  int32_t totalRays = 0;
  int16_t reflectingSurface = 0;
  double receiverHalfEdge = 0;  // a
  int32_t rasterSize = 0;       // n
  int32_t systemNumber = 0;

  SummaryValues summary() const;
  // Whether a ray computation can have written these values into a paramet.dat of
  // parametBytes bytes (see ringCountFits and rasterSizeFits).
  bool fitsStoredRun(int64_t parametBytes) const;
};

// paramet.dat keeps the bundle radius and the receiver half edge as their nearest integers,
// halves to even: whether a value has one in the 32-bit range, and that integer (a value
// without one throws std::out_of_range naming what it is: the run refuses it beforehand).
bool fitsParameterElement(double value);
int32_t parameterElementOf(double value, const char* what);

// Writes elements 1 .. N+6 and N+8 of a new run's open paramet.dat from the run's values (the
// radius and the half edge to the nearest integer); the raster size N+7 follows with the
// raster. A failing write throws FieldError with its site (site::runStart).
void writeRunParameters(DataFields& fields, int16_t parametFile, const RunParameters& run);

// Reads elements 1, 2, 3, 4 .. N+3, N+4 .. N+8 of the open paramet.dat, a failing read
// throwing FieldError with the sites firstSite .. firstSite + 8 (grouped: one site for all
// ring elements). A ring count below 1 or beyond 16 bits cannot index the later elements:
// reading stops after element 3 with ringCount 0, which fitsStoredRun refuses.
RunParameters readRunParameters(DataFields& fields, int16_t parametFile, int16_t firstSite);

// One element of paramet.dat, a failing read throwing FieldError with site.
int32_t readRunParameter(DataFields& fields, int16_t parametFile, int32_t element, int16_t site);

// The raster sizes whose picture fits the graphics screen beside the summary block.
inline constexpr int32_t kSmallestRasterSize = 2;
inline constexpr int32_t kLargestRasterSize = 139;

// Whether paramet.dat can belong to a ray computation: a ring count N from 1 to the 16-bit
// limit with the file long enough for all N + 9 elements, and a raster size n from 2 to 139.
bool ringCountFits(int32_t ringCount, int64_t parametBytes);
bool rasterSizeFits(int32_t rasterSize);

}  // namespace pk
