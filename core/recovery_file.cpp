/*
 * Saves an optics data set under a rett name that is still free. The name is claimed first by
 * creating an empty file, then the data field is created at that path, filled and closed. The path
 * is reported only when all of these steps succeed; otherwise the claimed file is removed and the
 * failure text returned.
 */
#include "core/recovery_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/data_field.h"
#include "core/optics_file.h"

namespace pk {
namespace {

constexpr int kMostRecoveryFiles = 9999;

std::string recoveryName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "rett%04d.opt", number);
  return name;
}

// Takes the first free name by creating it empty; empty when there is none.
std::string takeFreeName(FileSystem& files, const std::string& directory, std::string& failure) {
  for (int number = 1; number <= kMostRecoveryFiles; ++number) {
    const std::string path = directory + "/" + recoveryName(number);
    const int error = files.createNewFile(path);
    if (error == 0) return path;
    // EEXIST alone means the name is taken and moves on to the next number; another error ends the
    // search and is reported.
    if (error != EEXIST) {
      failure = path + ": " + std::strerror(error);
      return {};
    }
  }
  failure = "every name from " + recoveryName(1) + " to " + recoveryName(kMostRecoveryFiles) +
            " is taken in " + directory;
  return {};
}

// The optics data file as saving writes it, its number closed again whatever happens; empty,
// or what went wrong.
std::string writeAndClose(DataFields& fields, const std::string& path,
                          const OpticsDataSet& optics) {
  FileTable& files = fields.files();
  int16_t file = 0;
  const int16_t code = createDataField(fields, path, typeNameOf(ElementType::Double),
                                       opticsRecordCount(optics.surfaceCount), 1, file);
  std::string failure;
  // Creation reports by code and writing by exception; both end as text here, so the close below
  // is reached either way.
  if (code != kFieldOk) {
    failure = describeFieldError(FieldError{code, 0, path});
  } else {
    try {
      writeOpticsRecords(fields, file, optics);
    } catch (const FieldError& error) {
      failure = describeFieldError(error);
    }
  }
  const bool closed = file != 0 && files.isOpen(file) && files.close(file);
  // An earlier failure keeps its text; a failed close counts only when nothing went wrong before
  // it.
  if (failure.empty() && !closed) failure = path + ": what was written could not be kept";
  return failure;
}

}  // namespace

RecoveryFile writeRecoveryFile(DataFields& fields, const std::string& directory,
                               const OpticsDataSet& optics) {
  RecoveryFile recovery;
  const std::string path = takeFreeName(fields.fileSystem(), directory, recovery.failure);
  if (path.empty()) return recovery;
  recovery.failure = writeAndClose(fields, path, optics);
  if (recovery.failure.empty()) {
    recovery.path = path;
  } else {
    // This name was claimed by takeFreeName in this call, so the removal does not hit a file that
    // was there before.
    fields.fileSystem().removeFile(path);
  }
  return recovery;
}

}  // namespace pk
