#pragma once
// Optics data files (*.opt): a data field of 6n + 9 64-bit floats holding one data set.
// A failing transfer throws FieldError with the step's site number. The files stay open:
// the caller closes all files when its operation ends.
#include <cstdint>
#include <optional>
#include <string>

#include "core/optics_data_set.h"

namespace pk {

class DataFields;

int32_t opticsRecordCount(int surfaceCount);

// Records 1 .. 6n + 9 of an open field, in the file's order.
void writeOpticsRecords(DataFields& fields, int16_t file, const OpticsDataSet& optics);
// Records 2 .. 6n + 9 into a data set whose surfaceCount is already n and whose arrays are
// sized for it; false when an integer field does not fit its type or a value is one that
// the dialogs would not take (opticsValuesAllowed).
bool readOpticsRecords(DataFields& fields, int16_t file, OpticsDataSet& optics);

// Whether saving the two data sets would give files of the same bytes (their names aside).
bool sameOpticsFile(const OpticsDataSet& a, const OpticsDataSet& b);

// Writes the data set as the file, whole: the old file of that name (through a link, the file
// the link names) stays as it was when the write fails.
void writeOpticsFile(DataFields& fields, const std::string& path, const OpticsDataSet& optics);
// The data set of a whole optics data file; nothing when the file is not a complete optics
// data file or holds a value that is not finite or that the dialogs would not take.
std::optional<OpticsDataSet> readOpticsFile(DataFields& fields, const std::string& path);

}  // namespace pk
