#pragma once
// Optics data files (*.opt): a data field of 6n + 9 64-bit floats holding one data set.
// These are the file steps of Datei > Optikdaten laden / speichern without the dialogs;
// data field errors end the program through reportFieldError with the step's site number.
// The files stay open: the caller closes all files when its operation ends.
#include <cstdint>
#include <string>

namespace pk {

class Machine;
struct OpticsDataSet;

int32_t opticsRecordCount(int surfaceCount);

// Records 1 .. 6n + 9 of an open field, in the file's order.
void writeOpticsRecords(Machine& machine, int16_t file, const OpticsDataSet& optics);
// Records 2 .. 6n + 9 into a data set whose surfaceCount is already n and whose arrays are
// sized for it; false when an integer field does not fit its type or the Savart plate
// surface is not a surface of the data set.
bool readOpticsRecords(Machine& machine, int16_t file, OpticsDataSet& optics);

// Creates (or replaces) the file and writes the data set.
void writeOpticsFile(Machine& machine, const std::string& path, const OpticsDataSet& optics,
                     int16_t& fileNumber);
// Reads a whole optics data file into optics; false, with optics only partly filled, when the
// file is not a complete optics data file. fileNumber is 0 when no file was opened.
bool readOpticsFile(Machine& machine, const std::string& path, OpticsDataSet& optics,
                    int16_t& fileNumber);

}  // namespace pk
