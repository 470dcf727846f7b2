#pragma once
// Virtual data fields (module VIRT_MEM): headerless files of fixed-size little-endian
// records, addressed by 1-based record numbers, one element at a time. Every operation
// returns a result code that its caller passes straight to reportFieldError.
#include <cstdint>
#include <string>
#include <vector>

namespace pk {

class Machine;

enum FieldResult : int16_t {
  kFieldOk = 0,
  kFieldBadType = 1,
  kFieldCannotCreate = 2,
  kFieldCreateDiskFull = 3,
  kFieldWrongElementType = 4,
  kFieldNotOpen = 5,
  kFieldDiskFull = 6,
  kFieldRecordExceeded = 7,
  kFieldOtherError = 100,
};

// Creates (or replaces) a field of d1 x d2 zero elements plus two zero bytes and leaves it
// open for element access. path is resolved against the current directory.
int16_t createDataField(Machine& machine, const std::string& path, const std::string& typeName,
                        int32_t d1, int32_t d2, int16_t& fileNumber);
// The transfers that write a new field's initial content of byteCount zero bytes: pieces of
// at most 32760 bytes.
std::vector<int32_t> initialContentPieces(int32_t byteCount);

// Opens an existing field (a missing one is created empty); a failure ends the program
// through reportFieldError with code 2 at site 0.
int16_t openDataField(Machine& machine, const std::string& path, int elementSize);

int16_t readFieldInteger(Machine& m, int16_t file, int32_t record, int16_t& value);
int16_t readFieldLong(Machine& m, int16_t file, int32_t record, int32_t& value);
int16_t readFieldSingle(Machine& m, int16_t file, int32_t record, float& value);
int16_t readFieldDouble(Machine& m, int16_t file, int32_t record, double& value);
int16_t writeFieldInteger(Machine& m, int16_t file, int32_t record, int16_t value);
int16_t writeFieldLong(Machine& m, int16_t file, int32_t record, int32_t value);
int16_t writeFieldSingle(Machine& m, int16_t file, int32_t record, float value);
int16_t writeFieldDouble(Machine& m, int16_t file, int32_t record, double value);

// Two-index forms: record n * j + i.
int16_t readFieldInteger2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j,
                           int16_t& value);
int16_t readFieldLong2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, int32_t& value);
int16_t readFieldSingle2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, float& value);
int16_t readFieldDouble2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, double& value);
int16_t writeFieldInteger2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j,
                            int16_t value);
int16_t writeFieldLong2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, int32_t value);
int16_t writeFieldSingle2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, float value);
int16_t writeFieldDouble2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, double value);

// A non-zero code shows the error screen with the site number, waits for Enter and ends
// the program (ProgramExit); 0 returns at once.
void reportFieldError(Machine& machine, int16_t code, int16_t site);

}  // namespace pk
