/*
 * Turns the per-ray results of a stored run into a raster of phase differences and gives phase
 * values their palette entries. A caller finds out what is missing with missingPhaseFields, reads
 * the ray count and half edge with readPhaseRasterSource, confirms them with perRayFieldsHoldRays
 * and then calls buildPhaseRaster. The two colour functions stand apart from this: they work on a
 * single value and touch no file.
 */
#include "core/phase_raster.h"

#include <array>
#include <cmath>
#include <optional>

#include "base/angles.h"
#include "base/cp437.h"
#include "core/bundle_grid.h"
#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/phase_reduction.h"
#include "core/receiver_cells.h"
#include "core/run_parameters.h"

namespace pk {
namespace {

// Also the inner bound of classes 7 and 8 below, so the two should change together.
constexpr float kNearZero = 0.1f;

struct PhaseClass {
  float from;
  float to;
};

// Classes 1 .. 14 of the modulo image, tried in this order (class 3 overlaps class 2).
constexpr std::array<PhaseClass, 14> kModuloClasses = {{
    {-3.1415927f, -2.693f},
    {-2.692f, -2.244f},
    {-2.643f, -1.795f},
    {-1.794f, -1.346f},
    {-1.345f, -0.896f},
    {-0.895f, -0.449f},
    {-0.448f, -0.1f},
    {0.1f, 0.449f},
    {0.45f, 0.896f},
    {0.897f, 1.346f},
    {1.347f, 1.795f},
    {1.796f, 2.244f},
    {2.245f, 2.693f},
    {2.694f, 3.1415927f},
}};

// file is the name used to find and open the field, shownAs the spelling put into the message to
// the user.
struct PerRayField {
  const char* file;
  const char* shownAs;
};

// The order matters: fillPhaseRaster takes entry 0 as x, entry 1 as y and entry 2 as the phase
// difference.
constexpr std::array<PerRayField, 3> kPhaseSourceFields = {
    {{kXkoordField, "xkoord.dat"}, {kYkoordField, "ykoord.dat"}, {kDeltaField, "delta.dat"}}};

// A value between two classes takes the class whose bound is nearer (the lower on a tie).
int nearestModuloClass(float v) {
  int best = 0;
  double bestDistance = INFINITY;
  for (size_t k = 0; k < kModuloClasses.size(); ++k) {
    // A value of 0.8963 is 0.0003 from the end of class 9 and 0.0007 from the start of class 10,
    // so it becomes class 9.
    const double distance = std::fmin(std::fabs(double{v} - kModuloClasses[k].from),
                                      std::fabs(double{v} - kModuloClasses[k].to));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(k) + 1;
    }
  }
  return best;
}

// The phase difference of the last ray landing in each cell, into the open phraster.dat.
void fillPhaseRaster(DataFields& fields, const RunState& run, const PhaseRasterSource& source,
                     int16_t phraster, int32_t n) {
  const int32_t totalRays = source.totalRays;
  const double a = source.halfEdge;
  std::array<int16_t, 3> perRay{};
  for (size_t f = 0; f < kPhaseSourceFields.size(); ++f) {
    perRay[f] = fields.open(dataFieldPath(run, kPhaseSourceFields[f].file), kFourByteRecords);
  }
  const double w = phaseCellWidth(a, n);
  for (int32_t k = 1; k <= totalRays; ++k) {
    const int32_t ix = phaseCellIndex(fields.readSingle(perRay[0], k, site::phaseRaster::kX), a, w);
    // Index 0 means the ray has no cell, so it is skipped before its other fields are read. Cells
    // count from 1.
    if (ix == 0) continue;
    const int32_t iy = phaseCellIndex(fields.readSingle(perRay[1], k, site::phaseRaster::kY), a, w);
    if (iy == 0) continue;
    const float d = fields.readSingle(perRay[2], k, site::phaseRaster::kDelta);
    // Rays are taken in rising order and a later one overwrites the cell, which is what makes the
    // last ray win.
    fields.writeSingle2D(phraster, n, ix, iy, d, site::phaseRaster::kWriteCell);
  }
  for (const int16_t file : perRay) fields.files().close(file);
}

}  // namespace

// The classes are 4 wide: 3 gives 0.25, rounded to 0, and entry 8; 5 gives 0.75, rounded to 1, and
// entry 9; -3 gives entry 7. Values beyond the scale, such as 30, get entry 0, which is a drawn
// colour and not kUndrawn.
int totalPhaseColour(float v) {
  // Written as a negation so that not-a-number is left undrawn as well.
  if (!(std::fabs(v) > kNearZero)) return kUndrawn;
  // In 64 bits v / 4 - 0.5 is exact, so a v just inside a class bound stays in its class.
  const double c = std::nearbyint(v / 4.0 - 0.5) + 8;
  if (c > 14 || c < 1) return 0;
  return static_cast<int>(c);
}

// The reduction comes before the near-zero test, so a phase close to a multiple of 2 pi is undrawn
// too: 6.3 reduces to about 0.017. A phase of 7 reduces to about 0.717 and gets class 9. A value
// that cannot be reduced stays undrawn.
int moduloPhaseColour(float v) {
  const std::optional<float> reduced = reduceModuloTwoPi(v);
  if (!reduced) return kUndrawn;
  v = *reduced;
  if (std::fabs(v) <= kNearZero) return kUndrawn;
  for (size_t k = 0; k < kModuloClasses.size(); ++k) {
    // The first match wins, so -2.5, which lies in classes 2 and 3, gets 2.
    if (kModuloClasses[k].from <= v && v <= kModuloClasses[k].to) return static_cast<int>(k) + 1;
  }
  return nearestModuloClass(v);
}

MissingFields missingPhaseFields(const FileSystem& files, const RunState& run) {
  MissingFields missing;
  if (!hasDataField(files, run, kPhrasterField)) {
    for (const PerRayField& field : kPhaseSourceFields) {
      if (hasDataField(files, run, field.file)) continue;
      // phraster.dat is listed once, ahead of the first missing source, while each missing source
      // adds its own message line.
      if (missing.files.empty()) missing.files.push_back(kPhrasterField);
      missing.files.push_back(field.file);
      missing.lines.push_back(cp437("Fehlende Datenfelder ") + field.shownAs +
                              cp437(" und phraster.dat"));
    }
  }
  if (!hasDataField(files, run, kParametField)) missing.addField(kParametField);
  return missing;
}

PhaseRasterSource readPhaseRasterSource(DataFields& fields, const RunState& run,
                                        int32_t ringCount) {
  const ParametLayout at{ringCount};
  PhaseRasterSource source;
  source.totalRays =
      readRunParameter(fields, run.parametFile, at.totalRays(), site::phaseRaster::kRays);
  source.halfEdge =
      readRunParameter(fields, run.parametFile, at.halfEdge(), site::phaseRaster::kHalfEdge);
  return source;
}

bool perRayFieldsHoldRays(const FileSystem& files, const RunState& run, int32_t totalRays) {
  // The test for less than 1 comes first, so the subtraction cannot overflow.
  if (totalRays < 1 || totalRays - 1 >= kRayCapacity) return false;
  std::vector<const char*> names;
  for (const PerRayField& field : kPhaseSourceFields) names.push_back(field.file);
  return !firstShortField(files, run, names, totalRays);
}

// The number from create serves only for filling the raster. After the commit the finished file is
// opened by its path, and that number is the one returned.
int16_t buildPhaseRaster(DataFields& fields, const RunState& run, const PhaseRasterSource& source,
                         int32_t n) {
  const std::string path = dataFieldPath(run, kPhrasterField);
  WholeField phraster(fields, path, NameOwner::Program);
  const int16_t file = phraster.create(ElementType::Single, n, n, site::phaseRaster::kCreate);
  phraster.naming([&] { fillPhaseRaster(fields, run, source, file, n); });
  phraster.commit(site::phaseRaster::kCreate);
  return fields.open(path, kFourByteRecords);
}

}  // namespace pk
