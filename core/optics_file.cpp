// The record layout of the optics data files.
#include "core/optics_file.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/number_text.h"
#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/optics_checks.h"
#include "core/optics_data_set.h"

namespace pk {

namespace {

constexpr int kElementSize = 8;
constexpr int kFewestSurfaces = 10;
// Keeps n well inside int16_t, the type of surfaceCount, and the record count at 6009 or less.
constexpr int kMostSurfaces = 1000;

void writeRecord(DataFields& fields, int16_t file, int32_t record, double value, int16_t site) {
  fields.writeDouble(file, record, value, site);
}

double readRecord(DataFields& fields, int16_t file, int32_t record, int16_t site) {
  return fields.readDouble(file, record, site);
}

// n from the first record: a whole number of surfaces within the program's range.
bool usableSurfaceCount(double value) {
  // A count of 18.0 passes and 18.5 does not, since rounding changes it. Not-a-number and
  // infinities are turned away first.
  return std::isfinite(value) && value == std::nearbyint(value) && value >= kFewestSurfaces &&
         value <= kMostSurfaces;
}

}  // namespace

// Compares the bytes of the doubles, not their values: 0.0 and -0.0 count as different, while two
// not-a-numbers with the same bits count as equal. The scalars come first, so the arrays are
// indexed only once both counts are known to agree.
bool sameOpticsFile(const OpticsDataSet& a, const OpticsDataSet& b) {
  const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  const auto sameSurfaces = [&](const std::vector<double>& x, const std::vector<double>& y,
                                int last) {
    for (int i = 1; i <= last; ++i) {
      if (!same(x[i], y[i])) return false;
    }
    return true;
  };
  const int n = a.surfaceCount;
  if (b.surfaceCount != n || a.systemNumber != b.systemNumber ||
      a.savartSurface != b.savartSurface || a.focusLastSurface != b.focusLastSurface ||
      !same(a.wavelength, b.wavelength) || !same(a.ordinaryIndex, b.ordinaryIndex) ||
      !same(a.extraordinaryIndex, b.extraordinaryIndex) ||
      !same(a.receiverHalfEdge, b.receiverHalfEdge)) {
    return false;
  }
  // Without surfaces the arrays may still be empty, as in a default data set, so not even bz[1]
  // may be read.
  if (n < 1) return true;
  for (int i = 1; i <= n; ++i) {
    if (!same(a.dezentr[i].tilt, b.dezentr[i].tilt) ||
        !same(a.dezentr[i].azimuth, b.dezentr[i].azimuth)) {
      return false;
    }
  }
  return sameSurfaces(a.sa, b.sa, n) && sameSurfaces(a.r, b.r, n) && sameSurfaces(a.fh, b.fh, n) &&
         sameSurfaces(a.bz, b.bz, n + 1);
}

// One record for the count, 6n for the six values of each surface, one for the extra bz and seven
// closing scalars. For n = 18 that is 117 records, or 936 bytes.
int32_t opticsRecordCount(int surfaceCount) {
  return 6 * surfaceCount + 9;
}

// Each quantity fills a block of its own. For n = 18, sa takes records 2 to 19, r 20 to 37, fh 38
// to 55, tilt 56 to 73, azimuth 74 to 91 and bz 92 to 110, with the scalars in 111 to 117.
// readOpticsRecords repeats these offsets, so a change here must be made there too.
void writeOpticsRecords(DataFields& fields, int16_t file, const OpticsDataSet& optics) {
  const int n = optics.surfaceCount;
  writeRecord(fields, file, 1, n, site::opticsSave::kCount);
  for (int i = 1; i <= n; ++i)
    writeRecord(fields, file, 1 + i, optics.sa[i], site::opticsSave::kSa);
  for (int i = 1; i <= n; ++i)
    writeRecord(fields, file, n + 1 + i, optics.r[i], site::opticsSave::kR);
  for (int i = 1; i <= n; ++i)
    writeRecord(fields, file, 2 * n + 1 + i, optics.fh[i], site::opticsSave::kFh);
  for (int i = 1; i <= n; ++i) {
    writeRecord(fields, file, 3 * n + 1 + i, optics.dezentr[i].tilt, site::opticsSave::kTilt);
  }
  for (int i = 1; i <= n; ++i) {
    writeRecord(fields, file, 4 * n + 1 + i, optics.dezentr[i].azimuth, site::opticsSave::kAzimuth);
  }
  // bz runs one element further, to the medium behind the last surface, and so the scalars start
  // at 6n + 3 and not at 6n + 2.
  for (int i = 1; i <= n + 1; ++i)
    writeRecord(fields, file, 5 * n + 1 + i, optics.bz[i], site::opticsSave::kBz);
  writeRecord(fields, file, 6 * n + 3, optics.systemNumber, site::opticsSave::kSystemNumber);
  writeRecord(fields, file, 6 * n + 4, optics.wavelength, site::opticsSave::kWavelength);
  writeRecord(fields, file, 6 * n + 5, optics.savartSurface, site::opticsSave::kSavartSurface);
  writeRecord(fields, file, 6 * n + 6, optics.ordinaryIndex, site::opticsSave::kOrdinaryIndex);
  writeRecord(fields, file, 6 * n + 7, optics.extraordinaryIndex,
              site::opticsSave::kExtraordinaryIndex);
  writeRecord(fields, file, 6 * n + 8, optics.receiverHalfEdge,
              site::opticsSave::kReceiverHalfEdge);
  writeRecord(fields, file, 6 * n + 9, optics.focusLastSurface,
              site::opticsSave::kFocusLastSurface);
}

// The records go straight into the data set and are judged only afterwards, so after a false
// result it is partly changed and should be discarded.
bool readOpticsRecords(DataFields& fields, int16_t file, OpticsDataSet& optics) {
  const int n = optics.surfaceCount;
  for (int i = 1; i <= n; ++i)
    optics.sa[i] = readRecord(fields, file, 1 + i, site::opticsLoad::kSa);
  for (int i = 1; i <= n; ++i)
    optics.r[i] = readRecord(fields, file, n + 1 + i, site::opticsLoad::kR);
  for (int i = 1; i <= n; ++i)
    optics.fh[i] = readRecord(fields, file, 2 * n + 1 + i, site::opticsLoad::kFh);
  for (int i = 1; i <= n; ++i) {
    optics.dezentr[i].tilt = readRecord(fields, file, 3 * n + 1 + i, site::opticsLoad::kTilt);
  }
  for (int i = 1; i <= n; ++i) {
    optics.dezentr[i].azimuth = readRecord(fields, file, 4 * n + 1 + i, site::opticsLoad::kAzimuth);
  }
  for (int i = 1; i <= n + 1; ++i)
    optics.bz[i] = readRecord(fields, file, 5 * n + 1 + i, site::opticsLoad::kBz);
  // The integer fields are stored as doubles. They are held in locals until their range is known,
  // because converting an out-of-range double to an integer type is undefined.
  const double systemNumber = readRecord(fields, file, 6 * n + 3, site::opticsLoad::kSystemNumber);
  optics.wavelength = readRecord(fields, file, 6 * n + 4, site::opticsLoad::kWavelength);
  const double savartSurface =
      readRecord(fields, file, 6 * n + 5, site::opticsLoad::kSavartSurface);
  optics.ordinaryIndex = readRecord(fields, file, 6 * n + 6, site::opticsLoad::kOrdinaryIndex);
  optics.extraordinaryIndex =
      readRecord(fields, file, 6 * n + 7, site::opticsLoad::kExtraordinaryIndex);
  optics.receiverHalfEdge =
      readRecord(fields, file, 6 * n + 8, site::opticsLoad::kReceiverHalfEdge);
  const double focusLastSurface =
      readRecord(fields, file, 6 * n + 9, site::opticsLoad::kFocusLastSurface);
  const std::optional<int32_t> system = systemNumberOf(systemNumber);
  // n - 9 is the number of user surfaces, as the last nine are system surfaces.
  const std::optional<int16_t> focus = focusLastSurfaceOf(focusLastSurface, n - 9);
  // toInt16 only settles that the Savart surface fits its type. That it lies in 1 to n - 1 is
  // tested by opticsValuesAllowed below.
  if (!system || !focus || !toInt16(savartSurface, optics.savartSurface)) return false;
  optics.systemNumber = *system;
  optics.focusLastSurface = *focus;
  return opticsValuesAllowed(optics);
}

// The order is create, fill, commit. A transfer that throws while the records are written leaves
// before the commit is reached.
void writeOpticsFile(DataFields& fields, const std::string& path, const OpticsDataSet& optics) {
  WholeField opt(fields, path, NameOwner::User);
  const int16_t file = opt.create(ElementType::Double, opticsRecordCount(optics.surfaceCount), 1,
                                  site::opticsSave::kCreate);
  opt.naming([&] { writeOpticsRecords(fields, file, optics); });
  opt.commit(site::opticsSave::kCreate);
}

// The checks run from cheap to costly, and each one makes the next step possible. The data set's
// name is not in the file, so the result keeps the default name and the caller has to set another.
std::optional<OpticsDataSet> readOpticsFile(DataFields& fields, const std::string& path) {
  FileSystem& files = fields.fileSystem();
  if (!files.isRegularFile(path)) return std::nullopt;
  const int64_t size = files.fileSize(path);
  // Too short even for record 1, which holds the surface count.
  if (size < kElementSize) return std::nullopt;
  const int16_t file = fields.open(path, kElementSize);
  double count = 0;
  // This read reports failure by its result, so an unreadable count means "not an optics data
  // file". The later reads go through readDouble, where a failure throws instead.
  if (readFieldDouble(fields, file, 1, count) != kFieldOk) return std::nullopt;
  // Has to come before the cast to int, which is undefined for a value that does not fit.
  if (!usableSurfaceCount(count)) return std::nullopt;
  const int n = static_cast<int>(count);
  // Only a file that is too short is turned away; bytes beyond the last record are ignored.
  if (size < int64_t{kElementSize} * opticsRecordCount(n)) return std::nullopt;
  OpticsDataSet optics;
  optics.surfaceCount = static_cast<int16_t>(n);
  // Needed before the records are read, as readOpticsRecords stores by index and does not grow the
  // arrays.
  resizeSurfaceArrays(optics);
  if (!readOpticsRecords(fields, file, optics)) return std::nullopt;
  return optics;
}

}  // namespace pk
