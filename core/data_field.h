#pragma once
// Virtual data fields: headerless files of fixed-size little-endian records, addressed by
// 1-based record numbers, one element at a time, over the program's one table of open files.
//
// Two forms of every transfer: the element functions return the field module's result code
// (0 for success), and the DataFields methods, which the computation uses, throw a
// FieldError carrying the code, the caller's site number and the file instead.
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/file_table.h"
#include "core/file_writing.h"

namespace pk {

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

// The words the error screen gives a result code (UTF-8).
const char* fieldErrorMessage(int16_t code);

// A failed data field operation: its result code, the site number the user sees and the
// file it concerned.
struct FieldError {
  int16_t code = 0;
  int16_t site = 0;
  std::string path;
};

// One line that says it all: the file, the code with its meaning and the site (UTF-8).
std::string describeFieldError(const FieldError& error);

enum class ElementType { Integer, Long, Single, Double };
// The type word of a field as the element functions take it.
const char* typeNameOf(ElementType type);

class DataFields;

// Creates a field of d1 x d2 zero elements plus two zero bytes, fresh (an old file or link of
// that name is replaced, never written through), and leaves it open for element access.
// path is resolved against the current directory.
int16_t createDataField(DataFields& fields, const std::string& path, const std::string& typeName,
                        int32_t d1, int32_t d2, int16_t& fileNumber);
// The same for a field whose whole content the caller writes itself: the space is allocated
// instead of written with zeros (a full disk gives the same code), where the file system
// can; the content reads as zeros until written.
int16_t createWholeDataField(DataFields& fields, const std::string& path,
                             const std::string& typeName, int32_t d1, int32_t d2,
                             int16_t& fileNumber);
// The transfers that write a new field's initial content of byteCount zero bytes: pieces of
// at most 32760 bytes.
std::vector<int32_t> initialContentPieces(int32_t byteCount);

int16_t readFieldInteger(DataFields& f, int16_t file, int32_t record, int16_t& value);
int16_t readFieldLong(DataFields& f, int16_t file, int32_t record, int32_t& value);
int16_t readFieldSingle(DataFields& f, int16_t file, int32_t record, float& value);
int16_t readFieldDouble(DataFields& f, int16_t file, int32_t record, double& value);
int16_t writeFieldInteger(DataFields& f, int16_t file, int32_t record, int16_t value);
int16_t writeFieldLong(DataFields& f, int16_t file, int32_t record, int32_t value);
int16_t writeFieldSingle(DataFields& f, int16_t file, int32_t record, float value);
int16_t writeFieldDouble(DataFields& f, int16_t file, int32_t record, double value);

// Two-index forms: record n * j + i.
int16_t readFieldInteger2D(DataFields& f, int16_t file, int32_t n, int32_t i, int32_t j,
                           int16_t& value);
int16_t readFieldLong2D(DataFields& f, int16_t file, int32_t n, int32_t i, int32_t j,
                        int32_t& value);
int16_t readFieldSingle2D(DataFields& f, int16_t file, int32_t n, int32_t i, int32_t j,
                          float& value);
int16_t readFieldDouble2D(DataFields& f, int16_t file, int32_t n, int32_t i, int32_t j,
                          double& value);
int16_t writeFieldInteger2D(DataFields& f, int16_t file, int32_t n, int32_t i, int32_t j,
                            int16_t value);
int16_t writeFieldLong2D(DataFields& f, int16_t file, int32_t n, int32_t i, int32_t j,
                         int32_t value);
int16_t writeFieldSingle2D(DataFields& f, int16_t file, int32_t n, int32_t i, int32_t j,
                           float value);
int16_t writeFieldDouble2D(DataFields& f, int16_t file, int32_t n, int32_t i, int32_t j,
                           double value);

// The program's data fields: the file system as the program sees it and the one table of
// open files that every field and optics file shares.
class DataFields {
 public:
  explicit DataFields(std::string startDirectory);
  ~DataFields();
  DataFields(const DataFields&) = delete;
  DataFields& operator=(const DataFields&) = delete;

  FileSystem& fileSystem() { return fileSystem_; }
  FileTable& files() { return files_; }

  // A non-zero result code becomes a FieldError at site for the field open as file (or, for
  // a creation, the path).
  void require(int16_t code, int16_t site, int16_t file);
  void require(int16_t code, int16_t site, const std::string& path);

  // Creates (or replaces) a field and returns its file number.
  int16_t create(const std::string& path, ElementType type, int32_t d1, int32_t d2, int16_t site);
  // The same for a field that the caller then writes whole (see createWholeDataField).
  int16_t createWhole(const std::string& path, ElementType type, int32_t d1, int32_t d2,
                      int16_t site);
  // Opens an existing field (a missing one is created empty) for records of elementSize
  // bytes; a failure is code 2 at site 0.
  int16_t open(const std::string& path, int elementSize);

  int16_t readInteger(int16_t file, int32_t record, int16_t site);
  int32_t readLong(int16_t file, int32_t record, int16_t site);
  float readSingle(int16_t file, int32_t record, int16_t site);
  double readDouble(int16_t file, int32_t record, int16_t site);
  void writeLong(int16_t file, int32_t record, int32_t value, int16_t site);
  void writeSingle(int16_t file, int32_t record, float value, int16_t site);
  void writeDouble(int16_t file, int32_t record, double value, int16_t site);
  // The values as records firstRecord, firstRecord + 1, ... of a field of 4-byte records, in
  // one transfer: the bytes, and any failure's code, of writing them one by one. Transfers to
  // different fields may run on different threads at once.
  void writeSingles(int16_t file, int32_t firstRecord, const std::vector<float>& values,
                    int16_t site);
  // The records of a series in a field of 4-byte records, read (written) one by one in
  // order: the values, and any failure's code, of as many element transfers.
  std::vector<int32_t> readLongSeries(int16_t file, const RecordSeries& records, int16_t site);
  std::vector<float> readSingleSeries(int16_t file, const RecordSeries& records, int16_t site);
  void writeSingleSeries(int16_t file, const RecordSeries& records, const float* values,
                         int16_t site);
  float readSingle2D(int16_t file, int32_t n, int32_t i, int32_t j, int16_t site);
  void writeSingle2D(int16_t file, int32_t n, int32_t i, int32_t j, float value, int16_t site);

 private:
  FileSystem fileSystem_;
  FileTable files_;
};

// A field written whole (phraster.dat, an optics file, raster.dat as the averaging rewrites
// it): created under a temporary name beside its path, it takes the place of the file there
// only when committed; a failure, or an end before the commit, leaves that file as it was.
// Its errors name the path, never the temporary file.
class WholeField {
 public:
  WholeField(DataFields& fields, const std::string& path, NameOwner owner);

  // Creates the field (see DataFields::create) and returns its file number.
  int16_t create(ElementType type, int32_t d1, int32_t d2, int16_t site);
  // Opens a copy of the file's current content for records of elementSize bytes; a failure
  // is code 2 at site 0, as opening the file itself, or code 3 where the copy found no room.
  int16_t openCopy(int elementSize);
  // work(), its data field errors naming the path.
  template <typename Work>
  auto naming(Work&& work) -> decltype(work()) {
    try {
      return work();
    } catch (FieldError& error) {
      if (error.path == fields_.fileSystem().resolve(replacement_.writingPath()))
        error.path = path_;
      throw;
    }
  }
  // Closes the field and puts it in the path's place; a failure is code 100 at site.
  void commit(int16_t site);

 private:
  DataFields& fields_;
  std::string path_;  // resolved
  FileReplacement replacement_;
  int16_t file_ = 0;
};

}  // namespace pk
