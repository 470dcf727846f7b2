// Datei > Optikdaten laden / speichern and the record layout of the optics data files.
#include "optics/optics_file.h"

#include <cmath>
#include <utility>

#include "app/program_state.h"
#include "fields/data_field.h"
#include "filesel/file_selector.h"
#include "optics/optics_operations.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/number_text.h"

namespace pk {

namespace {

constexpr int kElementSize = 8;
// The same lower limit as in requireMeaningfulDataSet, so a data set too small to be saved is not
// loaded either.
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

// Every result code goes through reportFieldError, so a failed write is reported with the site
// number of its step.
void writeRecord(Machine& machine, int16_t file, int32_t record, double value, int16_t site) {
  reportFieldError(machine, writeFieldDouble(machine, file, record, value), site);
}

double readRecord(Machine& machine, int16_t file, int32_t record, int16_t site) {
  double value = 0;
  reportFieldError(machine, readFieldDouble(machine, file, record, value), site);
  return value;
}

// n from the first record: a whole number of surfaces within the program's range.
bool usableSurfaceCount(double value) {
  // Rejects NaN, infinities and fractions such as 12.5, so the later conversion to int is exact
  // and in range.
  return std::isfinite(value) && value == std::nearbyint(value) && value >= kFewestSurfaces &&
         value <= kMostSurfaces;
}

}  // namespace

int32_t opticsRecordCount(int surfaceCount) {
  // One count, five blocks of n values, n + 1 refractive indices and seven single values: 1 + 5n +
  // (n + 1) + 7. Ten surfaces give 69 records, or 552 bytes.
  return 6 * surfaceCount + 9;
}

// Stores the arrays as consecutive blocks, each starting n records after the previous one. For n =
// 10, sa takes records 2 to 11, r 12 to 21, fh 22 to 31, tilt 32 to 41, azimuth 42 to 51, bz 52 to
// 62 and the single values 63 to 69. readOpticsRecords relies on the same offsets, so any change
// must be made in both.
void writeOpticsRecords(Machine& machine, int16_t file, const OpticsDataSet& optics) {
  const int n = optics.surfaceCount;
  writeRecord(machine, file, 1, n, kSiteCount);
  for (int i = 1; i <= n; ++i) writeRecord(machine, file, 1 + i, optics.sa[i], kSiteSa);
  for (int i = 1; i <= n; ++i) writeRecord(machine, file, n + 1 + i, optics.r[i], kSiteR);
  for (int i = 1; i <= n; ++i) writeRecord(machine, file, 2 * n + 1 + i, optics.fh[i], kSiteFh);
  for (int i = 1; i <= n; ++i) {
    writeRecord(machine, file, 3 * n + 1 + i, optics.dezentr[i][1], kSiteTilt);
  }
  for (int i = 1; i <= n; ++i) {
    writeRecord(machine, file, 4 * n + 1 + i, optics.dezentr[i][2], kSiteAzimuth);
  }
  // The extra index ends this block at record 6n + 2, which is why the single values start at 6n +
  // 3.
  for (int i = 1; i <= n + 1; ++i) writeRecord(machine, file, 5 * n + 1 + i, optics.bz[i], kSiteBz);
  writeRecord(machine, file, 6 * n + 3, optics.systemNumber, kSiteSystemNumber);
  writeRecord(machine, file, 6 * n + 4, optics.wavelength, kSiteWavelength);
  writeRecord(machine, file, 6 * n + 5, optics.savartSurface, kSiteSavartSurface);
  writeRecord(machine, file, 6 * n + 6, optics.ordinaryIndex, kSiteOrdinaryIndex);
  writeRecord(machine, file, 6 * n + 7, optics.extraordinaryIndex, kSiteExtraordinaryIndex);
  writeRecord(machine, file, 6 * n + 8, optics.receiverHalfEdge, kSiteReceiverHalfEdge);
  writeRecord(machine, file, 6 * n + 9, optics.focusLastSurface, kSiteFocusLastSurface);
}

// Reads every record before judging any of them. Only the integer fields are checked; the
// floating-point values are taken as they are. With 10 surfaces the Savart surface may be 1 to 9,
// since a next surface must exist.
bool readOpticsRecords(Machine& machine, int16_t file, OpticsDataSet& optics) {
  const int n = optics.surfaceCount;
  for (int i = 1; i <= n; ++i) optics.sa[i] = readRecord(machine, file, 1 + i, kLoadSa);
  for (int i = 1; i <= n; ++i) optics.r[i] = readRecord(machine, file, n + 1 + i, kLoadR);
  for (int i = 1; i <= n; ++i) optics.fh[i] = readRecord(machine, file, 2 * n + 1 + i, kLoadFh);
  for (int i = 1; i <= n; ++i) {
    optics.dezentr[i][1] = readRecord(machine, file, 3 * n + 1 + i, kLoadTilt);
  }
  for (int i = 1; i <= n; ++i) {
    optics.dezentr[i][2] = readRecord(machine, file, 4 * n + 1 + i, kLoadAzimuth);
  }
  for (int i = 1; i <= n + 1; ++i) optics.bz[i] = readRecord(machine, file, 5 * n + 1 + i, kLoadBz);
  // Integer fields stay doubles until toInt32 or toInt16 has confirmed that they fit.
  const double systemNumber = readRecord(machine, file, 6 * n + 3, kLoadSystemNumber);
  optics.wavelength = readRecord(machine, file, 6 * n + 4, kLoadWavelength);
  const double savartSurface = readRecord(machine, file, 6 * n + 5, kLoadSavartSurface);
  optics.ordinaryIndex = readRecord(machine, file, 6 * n + 6, kLoadOrdinaryIndex);
  optics.extraordinaryIndex = readRecord(machine, file, 6 * n + 7, kLoadExtraordinaryIndex);
  optics.receiverHalfEdge = readRecord(machine, file, 6 * n + 8, kLoadReceiverHalfEdge);
  const double focusLastSurface = readRecord(machine, file, 6 * n + 9, kLoadFocusLastSurface);
  // The plate is the medium between its surface and the next one, both in the data set.
  return toInt32(systemNumber, optics.systemNumber) &&
         toInt16(savartSurface, optics.savartSurface) && optics.savartSurface >= 1 &&
         optics.savartSurface < n && toInt16(focusLastSurface, optics.focusLastSurface);
}

void writeOpticsFile(Machine& machine, const std::string& path, const OpticsDataSet& optics,
                     int16_t& fileNumber) {
  const int16_t code =
      createDataField(machine, path, "#", opticsRecordCount(optics.surfaceCount), 1, fileNumber);
  // Creation is checked before the first write, because the writes need the file number it
  // supplies.
  reportFieldError(machine, code, kSiteCreate);
  writeOpticsRecords(machine, fileNumber, optics);
}

bool readOpticsFile(Machine& machine, const std::string& path, OpticsDataSet& optics,
                    int16_t& fileNumber) {
  // Cleared first, so that an early return tells the caller no file was opened.
  fileNumber = 0;
  FileSystem& files = machine.fileSystem();
  if (!files.isRegularFile(path)) return false;
  const int64_t size = files.fileSize(path);
  // The file must hold at least the first record, which contains the surface count.
  if (size < kElementSize) return false;
  fileNumber = openDataField(machine, path, kElementSize);
  double count = 0;
  // Returns false instead of calling reportFieldError, so an unreadable count leads to the
  // caller's message and does not end the program.
  if (readFieldDouble(machine, fileNumber, 1, count) != kFieldOk) return false;
  if (!usableSurfaceCount(count)) return false;
  const int n = static_cast<int>(count);
  // Checked before the remaining records are read, because a read error there would go to
  // reportFieldError. Longer files are accepted; the excess is ignored.
  if (size < int64_t{kElementSize} * opticsRecordCount(n)) return false;
  // Set before resizeSurfaceArrays, which takes its size from this field. The limit of 1000
  // surfaces fits int16_t.
  optics.surfaceCount = static_cast<int16_t>(n);
  resizeSurfaceArrays(optics);
  return readOpticsRecords(machine, fileNumber, optics);
}

void saveOpticsFile(Machine& machine, ProgramState& state) {
  if (!requireMeaningfulDataSet(machine, state)) return;
  const std::string name = selectTargetFile(machine, "*.opt", "*.opt");
  // Leaves before the data set's name or any file has been changed.
  if (name == kEscape) return;
  state.optics.dataSetName = name;
  writeOpticsFile(machine, name, state.optics, state.run.optFileNumber);
  // writeOpticsFile leaves the file open, so it is closed here.
  machine.files().closeAll();
}

void loadOpticsFile(Machine& machine, ProgramState& state) {
  const std::string name = selectFile(machine, "*.opt");
  if (name == kEscape) return;
  // Reads into a separate data set, because a failed read leaves it partly filled; state.optics is
  // replaced only after complete success.
  OpticsDataSet loaded;
  int16_t fileNumber = 0;
  const bool complete = readOpticsFile(machine, name, loaded, fileNumber);
  // Closes the file on success and failure alike, before any message waits on screen.
  machine.files().closeAll();
  // Records the number even if the contents were rejected, but keeps the previous one if no file
  // was opened.
  if (fileNumber != 0) state.run.optFileNumber = fileNumber;
  if (!complete) {
    showMessageBox(machine, cp437("keine gültige Optikdatei"), 3);
    return;
  }
  // The name is not part of the records, so it is set separately before the move.
  loaded.dataSetName = name;
  state.optics = std::move(loaded);
}

}  // namespace pk
