// The record layout of the optics data files.
#include "core/optics_file.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/number_text.h"
#include "core/data_field.h"
#include "core/optics_checks.h"
#include "core/optics_data_set.h"

namespace pk {

namespace {

constexpr int kElementSize = 8;
constexpr int kFewestSurfaces = 10;
constexpr int kMostSurfaces = 1000;

// Site numbers of the writes, in the file's order.
enum SaveSite : int16_t {
  kSiteCreate = 73,
  kSiteCount = 74,
  kSiteSa = 75,
  kSiteR = 76,
  kSiteFh = 77,
  kSiteTilt = 78,
  kSiteAzimuth = 79,
  kSiteBz = 80,
  kSiteSystemNumber = 81,
  kSiteWavelength = 82,
  kSiteSavartSurface = 83,
  kSiteOrdinaryIndex = 84,
  kSiteExtraordinaryIndex = 85,
  kSiteReceiverHalfEdge = 86,
  kSiteFocusLastSurface = 861,
};

// Site numbers of the reads (the last two share one number).
enum LoadSite : int16_t {
  kLoadSa = 61,
  kLoadR = 62,
  kLoadFh = 63,
  kLoadTilt = 64,
  kLoadAzimuth = 65,
  kLoadBz = 66,
  kLoadSystemNumber = 67,
  kLoadWavelength = 68,
  kLoadSavartSurface = 69,
  kLoadOrdinaryIndex = 70,
  kLoadExtraordinaryIndex = 71,
  kLoadReceiverHalfEdge = 72,
  kLoadFocusLastSurface = 72,
};

void writeRecord(DataFields& fields, int16_t file, int32_t record, double value, int16_t site) {
  fields.writeDouble(file, record, value, site);
}

double readRecord(DataFields& fields, int16_t file, int32_t record, int16_t site) {
  return fields.readDouble(file, record, site);
}

// n from the first record: a whole number of surfaces within the program's range.
bool usableSurfaceCount(double value) {
  return std::isfinite(value) && value == std::nearbyint(value) && value >= kFewestSurfaces &&
         value <= kMostSurfaces;
}

}  // namespace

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
  if (n < 1) return true;
  for (int i = 1; i <= n; ++i) {
    if (!same(a.dezentr[i][1], b.dezentr[i][1]) || !same(a.dezentr[i][2], b.dezentr[i][2])) {
      return false;
    }
  }
  return sameSurfaces(a.sa, b.sa, n) && sameSurfaces(a.r, b.r, n) && sameSurfaces(a.fh, b.fh, n) &&
         sameSurfaces(a.bz, b.bz, n + 1);
}

int32_t opticsRecordCount(int surfaceCount) {
  return 6 * surfaceCount + 9;
}

void writeOpticsRecords(DataFields& fields, int16_t file, const OpticsDataSet& optics) {
  const int n = optics.surfaceCount;
  writeRecord(fields, file, 1, n, kSiteCount);
  for (int i = 1; i <= n; ++i) writeRecord(fields, file, 1 + i, optics.sa[i], kSiteSa);
  for (int i = 1; i <= n; ++i) writeRecord(fields, file, n + 1 + i, optics.r[i], kSiteR);
  for (int i = 1; i <= n; ++i) writeRecord(fields, file, 2 * n + 1 + i, optics.fh[i], kSiteFh);
  for (int i = 1; i <= n; ++i) {
    writeRecord(fields, file, 3 * n + 1 + i, optics.dezentr[i][1], kSiteTilt);
  }
  for (int i = 1; i <= n; ++i) {
    writeRecord(fields, file, 4 * n + 1 + i, optics.dezentr[i][2], kSiteAzimuth);
  }
  for (int i = 1; i <= n + 1; ++i) writeRecord(fields, file, 5 * n + 1 + i, optics.bz[i], kSiteBz);
  writeRecord(fields, file, 6 * n + 3, optics.systemNumber, kSiteSystemNumber);
  writeRecord(fields, file, 6 * n + 4, optics.wavelength, kSiteWavelength);
  writeRecord(fields, file, 6 * n + 5, optics.savartSurface, kSiteSavartSurface);
  writeRecord(fields, file, 6 * n + 6, optics.ordinaryIndex, kSiteOrdinaryIndex);
  writeRecord(fields, file, 6 * n + 7, optics.extraordinaryIndex, kSiteExtraordinaryIndex);
  writeRecord(fields, file, 6 * n + 8, optics.receiverHalfEdge, kSiteReceiverHalfEdge);
  writeRecord(fields, file, 6 * n + 9, optics.focusLastSurface, kSiteFocusLastSurface);
}

bool readOpticsRecords(DataFields& fields, int16_t file, OpticsDataSet& optics) {
  const int n = optics.surfaceCount;
  for (int i = 1; i <= n; ++i) optics.sa[i] = readRecord(fields, file, 1 + i, kLoadSa);
  for (int i = 1; i <= n; ++i) optics.r[i] = readRecord(fields, file, n + 1 + i, kLoadR);
  for (int i = 1; i <= n; ++i) optics.fh[i] = readRecord(fields, file, 2 * n + 1 + i, kLoadFh);
  for (int i = 1; i <= n; ++i) {
    optics.dezentr[i][1] = readRecord(fields, file, 3 * n + 1 + i, kLoadTilt);
  }
  for (int i = 1; i <= n; ++i) {
    optics.dezentr[i][2] = readRecord(fields, file, 4 * n + 1 + i, kLoadAzimuth);
  }
  for (int i = 1; i <= n + 1; ++i) optics.bz[i] = readRecord(fields, file, 5 * n + 1 + i, kLoadBz);
  const double systemNumber = readRecord(fields, file, 6 * n + 3, kLoadSystemNumber);
  optics.wavelength = readRecord(fields, file, 6 * n + 4, kLoadWavelength);
  const double savartSurface = readRecord(fields, file, 6 * n + 5, kLoadSavartSurface);
  optics.ordinaryIndex = readRecord(fields, file, 6 * n + 6, kLoadOrdinaryIndex);
  optics.extraordinaryIndex = readRecord(fields, file, 6 * n + 7, kLoadExtraordinaryIndex);
  optics.receiverHalfEdge = readRecord(fields, file, 6 * n + 8, kLoadReceiverHalfEdge);
  const double focusLastSurface = readRecord(fields, file, 6 * n + 9, kLoadFocusLastSurface);
  const std::optional<int32_t> system = systemNumberOf(systemNumber);
  const std::optional<int16_t> focus = focusLastSurfaceOf(focusLastSurface, n - 9);
  if (!system || !focus || !toInt16(savartSurface, optics.savartSurface)) return false;
  optics.systemNumber = *system;
  optics.focusLastSurface = *focus;
  return opticsValuesAllowed(optics);
}

void writeOpticsFile(DataFields& fields, const std::string& path, const OpticsDataSet& optics) {
  WholeField opt(fields, path, NameOwner::User);
  const int16_t file =
      opt.create(ElementType::Double, opticsRecordCount(optics.surfaceCount), 1, kSiteCreate);
  opt.naming([&] { writeOpticsRecords(fields, file, optics); });
  opt.commit(kSiteCreate);
}

std::optional<OpticsDataSet> readOpticsFile(DataFields& fields, const std::string& path) {
  FileSystem& files = fields.fileSystem();
  if (!files.isRegularFile(path)) return std::nullopt;
  const int64_t size = files.fileSize(path);
  if (size < kElementSize) return std::nullopt;
  const int16_t file = fields.open(path, kElementSize);
  double count = 0;
  if (readFieldDouble(fields, file, 1, count) != kFieldOk) return std::nullopt;
  if (!usableSurfaceCount(count)) return std::nullopt;
  const int n = static_cast<int>(count);
  if (size < int64_t{kElementSize} * opticsRecordCount(n)) return std::nullopt;
  OpticsDataSet optics;
  optics.surfaceCount = static_cast<int16_t>(n);
  resizeSurfaceArrays(optics);
  if (!readOpticsRecords(fields, file, optics)) return std::nullopt;
  return optics;
}

}  // namespace pk
