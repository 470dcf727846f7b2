/*
 * Stores arrays of numbers as files of fixed-size records, one element per record, and reads them
 * back. At the bottom, free functions convert elements to bytes and translate the file table's
 * outcome into a field error code. The DataFields members call these, or the file table directly
 * for whole series, and turn any code other than kFieldOk into a thrown FieldError with the
 * caller's site number. WholeField builds on DataFields: it creates or copies a field at a
 * replacement's writing path, and its commit must come last, once the content is written.
 */
#include "core/data_field.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/text.h"

namespace pk {
namespace {

constexpr int32_t kInitialPieceBytes = 32760;

// The element size of a type word or type character, 0 when it is none of them.
int elementSizeOf(const std::string& typeName) {
  // Lowering the name first makes "Single" and "SINGLE" equal to "single". The size returned here
  // later becomes the record length.
  const std::string name = lowerCase(typeName);
  if (name == "%" || name == "integer") return 2;
  if (name == "&" || name == "long") return 4;
  if (name == "!" || name == "single") return 4;
  if (name == "#" || name == "double") return 8;
  return 0;
}

// The element's bits as unsigned integer of its width.
template <typename T>
using BitsOf = std::conditional_t<sizeof(T) == 2, uint16_t,
                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

// Records hold their element least significant byte first.
template <typename T>
void toRecordBytes(T value, uint8_t (&bytes)[sizeof(T)]) {
  BitsOf<T> bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting picks the bytes by value, so the result does not depend on the processor's byte
  // order: a 32-bit 258 becomes 2, 1, 0, 0.
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
T fromRecordBytes(const uint8_t (&bytes)[sizeof(T)]) {
  BitsOf<T> bits = 0;
  // Each byte is widened to the full width before the shift, as the top byte of a double moves up
  // by 56 bits. The outer cast brings 16-bit values back from the int they are promoted to.
  for (size_t i = 0; i < sizeof(T); ++i)
    bits |= static_cast<BitsOf<T>>(BitsOf<T>{bytes[i]} << (8 * i));
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Reduces the file table's outcome to the field codes. A full disk has a meaning of its own only
// while writing; met in a read, it counts as an unspecified error.
int16_t resultCode(RecordIo io, bool writing) {
  switch (io) {
    case RecordIo::Ok:
      return kFieldOk;
    case RecordIo::NotOpen:
      return kFieldNotOpen;
    case RecordIo::TooWide:
      return kFieldWrongElementType;
    case RecordIo::DiskFull:
      return writing ? kFieldDiskFull : kFieldOtherError;
    default:
      return kFieldOtherError;
  }
}

template <typename T>
int16_t readElement(DataFields& m, int16_t file, int32_t record, T& value) {
  uint8_t bytes[sizeof(T)];
  const RecordIo io = m.files().readRecord(file, record, bytes, sizeof bytes);
  // On failure value keeps what the caller had in it, so the code has to be checked before value
  // is used.
  if (io == RecordIo::Ok) value = fromRecordBytes<T>(bytes);
  return resultCode(io, false);
}

template <typename T>
int16_t writeElement(DataFields& m, int16_t file, int32_t record, T value) {
  uint8_t bytes[sizeof(T)];
  toRecordBytes(value, bytes);
  return resultCode(m.files().writeRecord(file, record, bytes, sizeof bytes), true);
}

// Record n * j + i; false when it leaves the 32-bit range.
bool twoIndexRecord(int32_t n, int32_t i, int32_t j, int32_t& record) {
  // Computed in 64 bits so that the range test sees the true product: n = 50000 and j = 50000 give
  // 2500000000, which is refused. With n = 100, i = 3, j = 2 the record is 203. Keeping i within
  // its row is left to the caller: i = 101, j = 2 gives record 301, the same as i = 1, j = 3.
  const int64_t r = int64_t{n} * j + i;
  if (r < INT32_MIN || r > INT32_MAX) return false;
  record = static_cast<int32_t>(r);
  return true;
}

template <typename T>
int16_t readElement2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j, T& value) {
  int32_t record = 0;
  // A record number that does not fit ends the call before the file is touched, and value stays as
  // it was.
  if (!twoIndexRecord(n, i, j, record)) return kFieldOtherError;
  return readElement(m, file, record, value);
}

template <typename T>
int16_t writeElement2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j, T value) {
  int32_t record = 0;
  if (!twoIndexRecord(n, i, j, record)) return kFieldOtherError;
  return writeElement(m, file, record, value);
}

// The initial content: zero bytes in pieces of at most 32760 bytes.
bool writeInitialContent(FileTable& files, int16_t number, int32_t byteCount) {
  // One shared block of zeros serves every call. It is as long as the largest piece, so no write
  // reads past its end.
  static const std::array<uint8_t, kInitialPieceBytes> zeros{};
  for (const int32_t piece : initialContentPieces(byteCount)) {
    if (files.writeSequential(number, zeros.data(), static_cast<uint64_t>(piece)) != RecordIo::Ok) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The pieces add up to byteCount: 70000 gives 32760, 32760 and 4480. Exactly 32760 stays one
// piece, because the loop runs only above the limit, and 0 still gives a single piece of length 0.
std::vector<int32_t> initialContentPieces(int32_t byteCount) {
  std::vector<int32_t> pieces;
  int32_t t = byteCount;
  while (t > kInitialPieceBytes) {
    pieces.push_back(kInitialPieceBytes);
    t -= kInitialPieceBytes;
  }
  pieces.push_back(t);
  return pieces;
}

namespace {

// A new field of d1 x d2 elements plus two bytes, all zero: written as zeros, or only
// allocated where the caller writes the whole content itself. A full disk is met here
// either way.
int16_t createField(DataFields& fields, const std::string& path, const std::string& typeName,
                    int32_t d1, int32_t d2, bool onlyAllocated, int16_t& fileNumber) {
  // The type is checked before a file number is taken or a file created, so a wrong type leaves
  // both the disk and fileNumber untouched.
  const int size = elementSizeOf(typeName);
  if (size == 0) return kFieldBadType;
  FileTable& files = fields.files();
  fileNumber = files.lowestFreeNumber();
  // Resolved once, because the same path is used twice: to create the file and to open it again
  // for records.
  const std::string fullPath = fields.fileSystem().resolve(path);
  // Number 0 means that no file number is free, and it is reported like a path that cannot be
  // created.
  if (fileNumber == 0 || !files.createForOutput(fileNumber, fullPath)) return kFieldCannotCreate;
  // A content beyond the 32-bit count (or below nothing) cannot be written.
  const int64_t byteCount = int64_t{size} * d1 * d2 + 2;
  if (byteCount < 0 || byteCount > INT32_MAX) return kFieldCreateDiskFull;
  // When the space cannot be reserved, the zeros are written after all, so a failed reservation
  // alone is no error.
  const bool allocated =
      onlyAllocated && files.reserveOutput(fileNumber, static_cast<uint64_t>(byteCount));
  if (!allocated && !writeInitialContent(files, fileNumber, static_cast<int32_t>(byteCount))) {
    return kFieldCreateDiskFull;
  }
  // The file was open for sequential output and has to be closed before it can be opened by
  // records of the element size. A failure of either step is reported as a full disk.
  if (!files.close(fileNumber) || !files.openForRecords(fileNumber, fullPath, size, false)) {
    return kFieldCreateDiskFull;
  }
  return kFieldOk;
}

}  // namespace

int16_t createDataField(DataFields& fields, const std::string& path, const std::string& typeName,
                        int32_t d1, int32_t d2, int16_t& fileNumber) {
  return createField(fields, path, typeName, d1, d2, false, fileNumber);
}

// Differs from createDataField only in trying to reserve the space first. The caller must then
// write all of the content, as nothing here fills a reserved file.
int16_t createWholeDataField(DataFields& fields, const std::string& path,
                             const std::string& typeName, int32_t d1, int32_t d2,
                             int16_t& fileNumber) {
  return createField(fields, path, typeName, d1, d2, true, fileNumber);
}

// In this group the type of value alone selects the template instance, and with it the number of
// bytes transferred. It has to match the element type the file was opened with.
int16_t readFieldInteger(DataFields& m, int16_t file, int32_t record, int16_t& value) {
  return readElement(m, file, record, value);
}
int16_t readFieldLong(DataFields& m, int16_t file, int32_t record, int32_t& value) {
  return readElement(m, file, record, value);
}
int16_t readFieldSingle(DataFields& m, int16_t file, int32_t record, float& value) {
  return readElement(m, file, record, value);
}
int16_t readFieldDouble(DataFields& m, int16_t file, int32_t record, double& value) {
  return readElement(m, file, record, value);
}
int16_t writeFieldInteger(DataFields& m, int16_t file, int32_t record, int16_t value) {
  return writeElement(m, file, record, value);
}
int16_t writeFieldLong(DataFields& m, int16_t file, int32_t record, int32_t value) {
  return writeElement(m, file, record, value);
}
int16_t writeFieldSingle(DataFields& m, int16_t file, int32_t record, float value) {
  return writeElement(m, file, record, value);
}
int16_t writeFieldDouble(DataFields& m, int16_t file, int32_t record, double value) {
  return writeElement(m, file, record, value);
}

// The two-index forms compute the record n * j + i and then go the same way as the one-index
// forms, so i runs fastest in the file and n is the step from one j to the next.
int16_t readFieldInteger2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j,
                           int16_t& value) {
  return readElement2D(m, file, n, i, j, value);
}
int16_t readFieldLong2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j,
                        int32_t& value) {
  return readElement2D(m, file, n, i, j, value);
}
int16_t readFieldSingle2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j,
                          float& value) {
  return readElement2D(m, file, n, i, j, value);
}
int16_t readFieldDouble2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j,
                          double& value) {
  return readElement2D(m, file, n, i, j, value);
}
int16_t writeFieldInteger2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j,
                            int16_t value) {
  return writeElement2D(m, file, n, i, j, value);
}
int16_t writeFieldLong2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j,
                         int32_t value) {
  return writeElement2D(m, file, n, i, j, value);
}
int16_t writeFieldSingle2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j,
                           float value) {
  return writeElement2D(m, file, n, i, j, value);
}
int16_t writeFieldDouble2D(DataFields& m, int16_t file, int32_t n, int32_t i, int32_t j,
                           double value) {
  return writeElement2D(m, file, n, i, j, value);
}

// Both disk-full codes share one text; describeFieldError prints the number as well, which keeps
// them apart.
const char* fieldErrorMessage(int16_t code) {
  switch (code) {
    case kFieldBadType:
      return "falscher Typ";
    case kFieldCannotCreate:
      return "falscher Pfad oder file readonly";
    case kFieldCreateDiskFull:
    case kFieldDiskFull:
      return "Datenträger voll";
    case kFieldWrongElementType:
      return "Wert ist ein falscher Datentyp";
    case kFieldNotOpen:
      return "falsche Variable (filenummer) oder ungeöffnetes File";
    case kFieldRecordExceeded:
      return "Überschreitung der Satznummer oder Dimension";
    default:
      return "sonstiger Fehler";
  }
}

std::string describeFieldError(const FieldError& error) {
  return (error.path.empty() ? std::string("data field") : error.path) + ": data field error " +
         std::to_string(error.code) + " (" + fieldErrorMessage(error.code) + ") at site " +
         std::to_string(error.site);
}

// These names have to be among those elementSizeOf knows, or every create with that type would
// fail with kFieldBadType.
const char* typeNameOf(ElementType type) {
  switch (type) {
    case ElementType::Integer:
      return "integer";
    case ElementType::Long:
      return "long";
    case ElementType::Single:
      return "single";
    case ElementType::Double:
      return "double";
  }
  return "";
}

DataFields::DataFields(std::string startDirectory) : fileSystem_(std::move(startDirectory)) {}

// Closes all files still open in the table, so file numbers handed out by this object must not be
// used after it is gone.
DataFields::~DataFields() {
  files_.closeAll();
}

// Takes the path from the file number, for files already open. The overload below is given the
// path itself, for cases where no usable number exists yet.
void DataFields::require(int16_t code, int16_t site, int16_t file) {
  if (code != kFieldOk) throw FieldError{code, site, files_.pathOf(file)};
}

void DataFields::require(int16_t code, int16_t site, const std::string& path) {
  if (code != kFieldOk) throw FieldError{code, site, fileSystem_.resolve(path)};
}

int16_t DataFields::create(const std::string& path, ElementType type, int32_t d1, int32_t d2,
                           int16_t site) {
  int16_t file = 0;
  require(createDataField(*this, path, typeNameOf(type), d1, d2, file), site, path);
  return file;
}

int16_t DataFields::createWhole(const std::string& path, ElementType type, int32_t d1, int32_t d2,
                                int16_t site) {
  int16_t file = 0;
  require(createWholeDataField(*this, path, typeNameOf(type), d1, d2, file), site, path);
  return file;
}

int16_t DataFields::open(const std::string& path, int elementSize) {
  const int16_t number = files_.lowestFreeNumber();
  // Whatever went wrong here, the error is kFieldCannotCreate at site 0, as open takes no site
  // from its caller. The require always throws at this point, so the return is reached only with
  // an open file.
  if (number == 0 || !files_.openForRecords(number, fileSystem_.resolve(path), elementSize, true)) {
    require(kFieldCannotCreate, 0, path);
  }
  return number;
}

// The throwing reads share this form: the starting 0 never reaches the caller after a failure,
// because require throws before the return.
int16_t DataFields::readInteger(int16_t file, int32_t record, int16_t site) {
  int16_t value = 0;
  require(readFieldInteger(*this, file, record, value), site, file);
  return value;
}

int32_t DataFields::readLong(int16_t file, int32_t record, int16_t site) {
  int32_t value = 0;
  require(readFieldLong(*this, file, record, value), site, file);
  return value;
}

float DataFields::readSingle(int16_t file, int32_t record, int16_t site) {
  float value = 0;
  require(readFieldSingle(*this, file, record, value), site, file);
  return value;
}

double DataFields::readDouble(int16_t file, int32_t record, int16_t site) {
  double value = 0;
  require(readFieldDouble(*this, file, record, value), site, file);
  return value;
}

void DataFields::writeLong(int16_t file, int32_t record, int32_t value, int16_t site) {
  require(writeFieldLong(*this, file, record, value), site, file);
}

void DataFields::writeSingle(int16_t file, int32_t record, float value, int16_t site) {
  require(writeFieldSingle(*this, file, record, value), site, file);
}

void DataFields::writeDouble(int16_t file, int32_t record, double value, int16_t site) {
  require(writeFieldDouble(*this, file, record, value), site, file);
}

void DataFields::writeSingles(int16_t file, int32_t firstRecord, const std::vector<float>& values,
                              int16_t site) {
  // In memory the values of a little-endian processor already are their records.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are little-endian");
  // The vector is handed over in one call instead of element by element, filling the records from
  // firstRecord to firstRecord + size - 1.
  const RecordIo io = files_.writeRecords(file, firstRecord, values.data(),
                                          static_cast<int32_t>(values.size()), sizeof(float));
  require(resultCode(io, true), site, file);
}

namespace {

// In memory the values of a little-endian processor already are their records.
template <typename T>
std::vector<T> readSeries(DataFields& fields, int16_t file, const RecordSeries& records,
                          int16_t site) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are little-endian");
  // A negative count gives an empty vector; converted to size_t unchanged, it would ask for an
  // enormous one.
  std::vector<T> values(static_cast<size_t>(std::max(records.count, 0)));
  const RecordIo io = fields.files().readRecordSeries(file, records, values.data(), sizeof(T));
  // The check comes before the return, so a series that was not read successfully is dropped with
  // the exception.
  fields.require(resultCode(io, false), site, file);
  return values;
}

}  // namespace

std::vector<int32_t> DataFields::readLongSeries(int16_t file, const RecordSeries& records,
                                                int16_t site) {
  return readSeries<int32_t>(*this, file, records, site);
}

std::vector<float> DataFields::readSingleSeries(int16_t file, const RecordSeries& records,
                                                int16_t site) {
  return readSeries<float>(*this, file, records, site);
}

// No length comes with the pointer: values has to cover everything that records describes.
void DataFields::writeSingleSeries(int16_t file, const RecordSeries& records, const float* values,
                                   int16_t site) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are little-endian");
  require(resultCode(files_.writeRecordSeries(file, records, values, sizeof(float)), true), site,
          file);
}

float DataFields::readSingle2D(int16_t file, int32_t n, int32_t i, int32_t j, int16_t site) {
  float value = 0;
  require(readFieldSingle2D(*this, file, n, i, j, value), site, file);
  return value;
}

void DataFields::writeSingle2D(int16_t file, int32_t n, int32_t i, int32_t j, float value,
                               int16_t site) {
  require(writeFieldSingle2D(*this, file, n, i, j, value), site, file);
}

// replacement_ is built from path_, so path_ must be declared before it in the class; members are
// initialised in the order of their declaration, not in the order of this list.
WholeField::WholeField(DataFields& fields, const std::string& path, NameOwner owner)
    : fields_(fields), path_(fields.fileSystem().resolve(path)), replacement_(path_, owner) {}

int16_t WholeField::create(ElementType type, int32_t d1, int32_t d2, int16_t site) {
  // Reported with path_, the name the caller knows, and before anything is created.
  if (!replacement_.ready()) fields_.require(kFieldCannotCreate, site, path_);
  file_ = naming([&] { return fields_.create(replacement_.writingPath(), type, d1, d2, site); });
  return file_;
}

int16_t WholeField::openCopy(int elementSize) {
  // The copy is attempted only when the replacement is ready; either failure is then explained by
  // the replacement's error number.
  if (!replacement_.ready() || !replacement_.copyCurrentContent()) {
    const int error = replacement_.error();
    // No space left, quota used up and file size limit reached all count as a full disk; every
    // other error becomes kFieldCannotCreate.
    const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
    fields_.require(full ? kFieldCreateDiskFull : kFieldCannotCreate, 0, path_);
  }
  file_ = naming([&] { return fields_.open(replacement_.writingPath(), elementSize); });
  return file_;
}

// Needs the file number that create or openCopy stored in file_.
void WholeField::commit(int16_t site) {
  // Closing comes first, and its result decides: if the close fails, the replacement is not
  // committed and the caller gets an error under the field's own path.
  const bool written = fields_.files().close(file_);
  if (!written || !replacement_.commit()) fields_.require(kFieldOtherError, site, path_);
}

}  // namespace pk
