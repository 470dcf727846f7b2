/*
 * Builds the paths of a run's data fields and checks the directory before a stored run is read.
 * All paths go through dataFieldPath, which relies on a data directory without a trailing slash.
 * Absent fields are collected for display, while a field that is present but too short is reported
 * on its own. openRunFields does no such checks itself.
 */
#include "core/run_directory.h"

#include "base/cp437.h"
#include "core/data_field.h"

namespace pk {

std::string dataDirectoryOf(const std::string& directory) {
  std::string path = directory;
  // "/data/" becomes "/data" and "/" becomes "", so adding "/raster.dat" works for both. One slash
  // is removed, not a whole row of them.
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::string dataFieldPath(const RunState& run, const std::string& fileName) {
  return run.dataDirectory + "/" + fileName;
}

bool hasDataField(const FileSystem& files, const RunState& run, const std::string& fileName) {
  return files.isRegularFile(dataFieldPath(run, fileName));
}

void MissingFields::addField(const std::string& fileName) {
  files.push_back(fileName);
  lines.push_back(cp437("Fehlendes Datenfeld ") + fileName);
}

MissingFields missingRunFields(const FileSystem& files, const RunState& run) {
  MissingFields missing;
  for (const char* name : {kRasterField, kParametField}) {
    if (!hasDataField(files, run, name)) missing.addField(name);
  }
  return missing;
}

std::optional<ShortField> firstShortField(const FileSystem& files, const RunState& run,
                                          const std::vector<const char*>& names, int32_t rays) {
  // Multiplied in 64 bits, because four bytes times a large ray count can exceed 32 bits. 1000
  // rays need 4000 bytes; a longer file is accepted.
  const int64_t expected = int64_t{kFourByteRecords} * rays;
  for (const char* name : names) {
    if (!hasDataField(files, run, name)) continue;
    const int64_t length = files.fileSize(dataFieldPath(run, name));
    if (length < expected) return ShortField{name, length, expected, rays};
  }
  return std::nullopt;
}

std::string describeShortField(const ShortField& field) {
  return field.file + " is " + std::to_string(field.length) + " bytes long, the " +
         std::to_string(field.rays) + " rays of paramet.dat need " + std::to_string(field.expected);
}

void openRunFields(DataFields& fields, RunState& run) {
  run.rasterFile = fields.open(dataFieldPath(run, kRasterField), kFourByteRecords);
  run.parametFile = fields.open(dataFieldPath(run, kParametField), kFourByteRecords);
}

std::string damagedDirectoryText() {
  return cp437("Datenverzeichnis beschädigt: paramet.dat passt nicht zu einem Rechenlauf");
}

}  // namespace pk
