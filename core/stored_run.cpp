/*
 * Turns a data directory back into a run in memory. Both readers first pass through one gate,
 * which opens the parameter file and accepts it only if its size and ray count are consistent;
 * from then on that ray count sizes every per-ray read. The gate also leaves the opened parameter
 * file's number in the run state. The presence check opens nothing and can come before either
 * reader.
 */
#include "core/stored_run.h"

#include <iterator>

#include "core/data_field.h"
#include "core/field_sites.h"

namespace pk {
namespace {

constexpr const char* kRayFields[] = {kParametField, kXkoordField, kYkoordField, kInullField,
                                      kDeltaField};

// The sum starts at 1 for the central ray: rings of 6 and 12 points demand a totalRays of 19. It
// is 64 bits wide so that damaged counts cannot wrap round to a match.
bool raysFitTheirRings(const RunParameters& p) {
  int64_t rays = 1;
  for (const RingRange ring : RingRanges(p.pointsPerRing, p.ringCount)) {
    // Without this, a negative ring could cancel a surplus in another and still give the right
    // total.
    if (ring.points < 1) return false;
    rays += ring.points;
  }
  return rays == p.totalRays && p.totalRays - 1 < kRayCapacity;
}

// Needs a totalRays that passed raysFitTheirRings, hence at least 1: a negative count would become
// a huge vector size.
std::vector<float> readPerRay(DataFields& fields, const RunState& run, const char* name,
                              int32_t totalRays, int16_t site) {
  const int16_t file = fields.open(dataFieldPath(run, name), kFourByteRecords);
  std::vector<float> values(static_cast<size_t>(totalRays));
  for (int32_t r = 1; r <= totalRays; ++r) values[r - 1] = fields.readSingle(file, r, site);
  return values;
}

// paramet.dat, when it can belong to a ray computation.
std::optional<RunParameters> readFittingParameters(DataFields& fields, RunState& run) {
  run.parametFile = fields.open(dataFieldPath(run, kParametField), kFourByteRecords);
  const RunParameters p =
      readRunParameters(fields, run.parametFile, site::storedRun::kFirstParameter);
  const int64_t parametBytes = fields.fileSystem().fileSize(dataFieldPath(run, kParametField));
  // The ring sum runs only on parameters that passed the size test.
  if (!p.fitsStoredRun(parametBytes) || !raysFitTheirRings(p)) return std::nullopt;
  return p;
}

}  // namespace

int16_t storedRayStatus(float i0) {
  // A ray that passes keeps at least its weight times the intensity floor, above 0.
  return i0 == 0 ? kLostInStoredRun : 0;
}

MissingFields missingRayFields(const FileSystem& files, const RunState& run) {
  MissingFields missing;
  for (const char* name : kRayFields) {
    if (!hasDataField(files, run, name)) missing.addField(name);
  }
  return missing;
}

// An empty result has two meanings: unfit parameters, or no short field.
std::optional<ShortField> shortRayField(DataFields& fields, RunState& run) {
  const std::optional<RunParameters> p = readFittingParameters(fields, run);
  if (!p) return std::nullopt;
  return firstShortField(fields.fileSystem(), run,
                         {std::begin(kPerRayFields), std::end(kPerRayFields)}, p->totalRays);
}

std::optional<StoredRays> readStoredRays(DataFields& fields, RunState& run) {
  const std::optional<RunParameters> p = readFittingParameters(fields, run);
  if (!p) return std::nullopt;
  const std::optional<ShortField> shortField = firstShortField(
      fields.fileSystem(), run, {std::begin(kPerRayFields), std::end(kPerRayFields)}, p->totalRays);
  // Thrown before any per-ray value is read, so no partly filled run is returned.
  if (shortField) throw *shortField;
  StoredRays stored;
  stored.parameters = *p;
  stored.x = readPerRay(fields, run, kXkoordField, p->totalRays, site::storedRun::kX);
  stored.y = readPerRay(fields, run, kYkoordField, p->totalRays, site::storedRun::kY);
  stored.i0 = readPerRay(fields, run, kInullField, p->totalRays, site::storedRun::kWeight);
  stored.delta = readPerRay(fields, run, kDeltaField, p->totalRays, site::storedRun::kDelta);
  return stored;
}

BundleGrid gridOfStoredRun(const RunParameters& parameters) {
  BundleGrid grid;
  grid.bundleRadius = parameters.bundleRadius;
  grid.ringCount = parameters.ringCount;
  grid.outerRasterCount = parameters.outerRasterCount;
  grid.pointsPerRing = parameters.pointsPerRing;
  grid.totalRays = parameters.totalRays;
  return grid;
}

}  // namespace pk
