/*
 * Stores numbers in record files and fetches them again, one element per record, through the
 * machine's file table. A typed function passes its value to a template that converts it to or
 * from little-endian bytes, moves one record and turns the outcome into a result code. The
 * two-index forms first compute a single record number and then take the same path. A field must
 * have been created or opened for records before elements are moved, and its element size should
 * match the typed function used.
 */
#include "fields/data_field.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "platform/machine.h"
#include "ui/pulldown_menu.h"

namespace pk {
namespace {

constexpr int32_t kInitialPieceBytes = 32760;

// The element size of a type word or type character, 0 when it is none of them.
int elementSizeOf(const std::string& typeName) {
  // Lower-casing first makes "Single" and "SINGLE" equal to "single"; the type characters are
  // unaffected.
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
  // Copying the bits lets float and double be shifted like integers without changing their
  // pattern.
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting rather than copying memory fixes the byte order whatever the processor's own: the
  // 16-bit value 258 (0x0102) is stored as 2, 1.
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
T fromRecordBytes(const uint8_t (&bytes)[sizeof(T)]) {
  BitsOf<T> bits = 0;
  // Reverses toRecordBytes: bytes 2, 1 give 2 | 1 << 8 = 258. The outer cast brings the shift of a
  // 16-bit value, which is done in int, back to its width.
  for (size_t i = 0; i < sizeof(T); ++i)
    bits |= static_cast<BitsOf<T>>(BitsOf<T>{bytes[i]} << (8 * i));
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Maps the file table's outcome to the codes callers hand to reportFieldError. A full disk has its
// own code only when writing; for a read it counts as another error.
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
int16_t readElement(Machine& m, int16_t file, int32_t record, T& value) {
  uint8_t bytes[sizeof(T)];
  const RecordIo io = m.files().readRecord(file, record, bytes, sizeof bytes);
  // value is assigned only on success, so after a failed read the caller still holds what it had
  // before.
  if (io == RecordIo::Ok) value = fromRecordBytes<T>(bytes);
  return resultCode(io, false);
}

template <typename T>
int16_t writeElement(Machine& m, int16_t file, int32_t record, T value) {
  uint8_t bytes[sizeof(T)];
  toRecordBytes(value, bytes);
  return resultCode(m.files().writeRecord(file, record, bytes, sizeof bytes), true);
}

// Record n * j + i; false when it leaves the 32-bit range.
bool twoIndexRecord(int32_t n, int32_t i, int32_t j, int32_t& record) {
  // Computed in 64 bits because the product can pass the 32-bit range: n = 100000 and j = 50000
  // give 5000000000, which is refused instead of wrapping to a wrong record. With n = 10, j = 2
  // and i = 3 the record is 23.
  const int64_t r = int64_t{n} * j + i;
  if (r < INT32_MIN || r > INT32_MAX) return false;
  record = static_cast<int32_t>(r);
  return true;
}

template <typename T>
int16_t readElement2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, T& value) {
  int32_t record = 0;
  // An index pair out of range is answered here, before the file is touched.
  if (!twoIndexRecord(n, i, j, record)) return kFieldOtherError;
  return readElement(m, file, record, value);
}

template <typename T>
int16_t writeElement2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, T value) {
  int32_t record = 0;
  if (!twoIndexRecord(n, i, j, record)) return kFieldOtherError;
  return writeElement(m, file, record, value);
}

// The initial content: zero bytes in pieces of at most 32760 bytes.
bool writeInitialContent(FileTable& files, int16_t number, int32_t byteCount) {
  // Static, so one shared block of zeros serves every piece and call without taking stack space.
  static const std::array<uint8_t, kInitialPieceBytes> zeros{};
  for (const int32_t piece : initialContentPieces(byteCount)) {
    // Stops at the first piece that fails; the pieces before it stay written.
    if (files.writeSequential(number, zeros.data(), static_cast<uint64_t>(piece)) != RecordIo::Ok) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<int32_t> initialContentPieces(int32_t byteCount) {
  std::vector<int32_t> pieces;
  int32_t t = byteCount;
  // Strictly greater, so exactly 32760 bytes make one piece and not a second, empty one. 65522
  // bytes give 32760, 32760 and 2, and a count of 0 gives a single piece of 0.
  while (t > kInitialPieceBytes) {
    pieces.push_back(kInitialPieceBytes);
    t -= kInitialPieceBytes;
  }
  pieces.push_back(t);
  return pieces;
}

int16_t createDataField(Machine& machine, const std::string& path, const std::string& typeName,
                        int32_t d1, int32_t d2, int16_t& fileNumber) {
  const int size = elementSizeOf(typeName);
  // The type is checked before anything else, so a bad one leaves fileNumber and the disk
  // unchanged.
  if (size == 0) return kFieldBadType;
  FileTable& files = machine.files();
  fileNumber = files.lowestFreeNumber();
  const std::string fullPath = machine.fileSystem().resolve(path);
  // Number 0 means that none is free; the test stands first so that no file is created under it.
  if (fileNumber == 0 || !files.createForOutput(fileNumber, fullPath)) return kFieldCannotCreate;
  // A content beyond the 32-bit count (or below nothing) cannot be written.
  const int64_t byteCount = int64_t{size} * d1 * d2 + 2;
  // Ten by twenty elements of 4 bytes need 4 * 10 * 20 + 2 = 802 bytes. The count was formed in 64
  // bits so that this test can see a size the cast below could not hold.
  if (byteCount < 0 || byteCount > INT32_MAX) return kFieldCreateDiskFull;
  if (!writeInitialContent(files, fileNumber, static_cast<int32_t>(byteCount))) {
    return kFieldCreateDiskFull;
  }
  // The field was written sequentially and must be closed before the same number can be opened
  // again for records of the element's size. If closing fails, the reopening is not tried.
  if (!files.close(fileNumber) || !files.openForRecords(fileNumber, fullPath, size, false)) {
    return kFieldCreateDiskFull;
  }
  return kFieldOk;
}

int16_t openDataField(Machine& machine, const std::string& path, int elementSize) {
  FileTable& files = machine.files();
  const int16_t number = files.lowestFreeNumber();
  const std::string fullPath = machine.fileSystem().resolve(path);
  // reportFieldError does not return for a non-zero code, so the number returned below belongs to
  // an open file.
  if (number == 0 || !files.openForRecords(number, fullPath, elementSize, true)) {
    reportFieldError(machine, kFieldCannotCreate, 0);
  }
  return number;
}

// The type of value selects the template instance and with it the record width: 2 bytes here, 4
// for long and single, 8 for double.
int16_t readFieldInteger(Machine& m, int16_t file, int32_t record, int16_t& value) {
  return readElement(m, file, record, value);
}
int16_t readFieldLong(Machine& m, int16_t file, int32_t record, int32_t& value) {
  return readElement(m, file, record, value);
}
int16_t readFieldSingle(Machine& m, int16_t file, int32_t record, float& value) {
  return readElement(m, file, record, value);
}
int16_t readFieldDouble(Machine& m, int16_t file, int32_t record, double& value) {
  return readElement(m, file, record, value);
}
// Here value is passed by copy, and its parameter type alone fixes how many bytes are written; a
// caller's int is converted to 16 bits before it arrives.
int16_t writeFieldInteger(Machine& m, int16_t file, int32_t record, int16_t value) {
  return writeElement(m, file, record, value);
}
int16_t writeFieldLong(Machine& m, int16_t file, int32_t record, int32_t value) {
  return writeElement(m, file, record, value);
}
int16_t writeFieldSingle(Machine& m, int16_t file, int32_t record, float value) {
  return writeElement(m, file, record, value);
}
int16_t writeFieldDouble(Machine& m, int16_t file, int32_t record, double value) {
  return writeElement(m, file, record, value);
}

// With i running from 1 to n and j from 0, the records follow one another without gaps: n = 3
// gives 1, 2, 3 for j = 0 and 4, 5, 6 for j = 1.
int16_t readFieldInteger2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j,
                           int16_t& value) {
  return readElement2D(m, file, n, i, j, value);
}
int16_t readFieldLong2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, int32_t& value) {
  return readElement2D(m, file, n, i, j, value);
}
int16_t readFieldSingle2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, float& value) {
  return readElement2D(m, file, n, i, j, value);
}
int16_t readFieldDouble2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j,
                          double& value) {
  return readElement2D(m, file, n, i, j, value);
}
// Writers must use the same n as the readers, since n is not stored in the field and another value
// addresses other records.
int16_t writeFieldInteger2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j,
                            int16_t value) {
  return writeElement2D(m, file, n, i, j, value);
}
int16_t writeFieldLong2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, int32_t value) {
  return writeElement2D(m, file, n, i, j, value);
}
int16_t writeFieldSingle2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j, float value) {
  return writeElement2D(m, file, n, i, j, value);
}
int16_t writeFieldDouble2D(Machine& m, int16_t file, int32_t n, int32_t i, int32_t j,
                           double value) {
  return writeElement2D(m, file, n, i, j, value);
}

}  // namespace pk
