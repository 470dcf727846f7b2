#pragma once
// The program's one table of open files, known by small numbers: each new file takes the
// lowest free number. Data fields (element access with a record length) live here.
//
// Record access goes through a small write-back cache per file, a few pages that are never
// the whole file, so that element-by-element work costs little more than the data itself.
// What lands on disk is exactly what one positioned transfer per element would have
// written: cached writes only ever change bytes that already exist in the file's allocated
// part, and every write that would extend the file (or fill a hole in it) goes to disk at
// once, so that a full disk is reported by the write that meets it.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace pk {

// The outcome of a record transfer.
enum class RecordIo {
  Ok,
  NotOpen,        // the number denotes no open file
  NotForRecords,  // open, but for sequential output only
  TooWide,        // the transfer is wider than the record length
  BadRecord,      // record below 1, or its byte offset beyond 32 bits
  DiskFull,
  Failed,  // any other failure of the file system
};

// Records first, first + stride, ... (count of them), as a line of a raster of two-index
// records is addressed.
struct RecordSeries {
  int64_t first;
  int32_t stride;
  int32_t count;
};

// One file on disk with its page cache; shared by all numbers open on the same file.
class CachedFile {
 public:
  static constexpr int kPageShift = 16;  // 64 KiB pages
  static constexpr uint32_t kPageBytes = 1u << kPageShift;
  static constexpr int kPageCount = 4;

  CachedFile(int descriptor, bool writable, std::string path);
  ~CachedFile();
  CachedFile(const CachedFile&) = delete;
  CachedFile& operator=(const CachedFile&) = delete;

  RecordIo read(uint64_t offset, void* out, uint32_t width) {
    const Page& page = *hot_;
    const uint32_t at = static_cast<uint32_t>(offset) & (kPageBytes - 1);
    if (page.index == (offset >> kPageShift) && at + width <= kPageBytes) {
      std::memcpy(out, page.bytes.get() + at, width);
      return RecordIo::Ok;
    }
    return readSlow(offset, out, width);
  }

  RecordIo write(uint64_t offset, const void* in, uint32_t width) {
    Page& page = *hot_;
    const uint32_t at = static_cast<uint32_t>(offset) & (kPageBytes - 1);
    if (page.index == (offset >> kPageShift) && at + width <= kPageBytes &&
        offset + width <= cachedWriteEnd_) {
      std::memcpy(page.bytes.get() + at, in, width);
      page.markDirty(at, at + width);
      return RecordIo::Ok;
    }
    return writeSlow(offset, in, width);
  }

  // Sequential output at the end of the file, straight to disk.
  RecordIo append(const void* bytes, uint64_t count);
  // Many bytes at once, straight to disk (cached copies follow).
  RecordIo writeRange(uint64_t offset, const void* bytes, uint64_t count) {
    return writeThrough(offset, bytes, count);
  }
  // Makes the file count bytes long with its space allocated, reading as zeros; false (and
  // the file empty again) where the file system cannot or has no room.
  bool reserve(uint64_t count);

  // Writes back every changed page; false when the file system refused.
  bool flush();
  // The file was truncated to nothing through another descriptor: forget what is cached.
  void truncated();
  // Takes over a descriptor of the same file that allows writing when this one does not.
  void offerDescriptor(int descriptor, bool writable);

  bool sameFileAs(uint64_t device, uint64_t inode) const {
    return device == device_ && inode == inode_;
  }
  const std::string& path() const { return path_; }

 private:
  static constexpr uint64_t kNoPage = ~uint64_t{0};

  struct Page {
    uint64_t index = kNoPage;
    uint32_t dirtyBegin = 0, dirtyEnd = 0;  // the changed bytes, empty when clean
    uint64_t lastUse = 0;
    std::unique_ptr<uint8_t[]> bytes;
    void markDirty(uint32_t begin, uint32_t end) {
      if (dirtyBegin == dirtyEnd) {
        dirtyBegin = begin;
        dirtyEnd = end;
        return;
      }
      if (begin < dirtyBegin) dirtyBegin = begin;
      if (end > dirtyEnd) dirtyEnd = end;
    }
  };

  RecordIo readSlow(uint64_t offset, void* out, uint32_t width);
  RecordIo writeSlow(uint64_t offset, const void* in, uint32_t width);
  RecordIo writeThrough(uint64_t offset, const void* in, uint64_t count);
  RecordIo pageFor(uint64_t index, Page*& page);
  RecordIo load(Page& page, uint64_t index);
  RecordIo writeBack(Page& page);
  void measure();
  void learnAllocatedPart();

  int fd_;
  bool writable_;
  std::string path_;
  uint64_t device_ = 0, inode_ = 0;
  uint64_t size_ = 0;            // the file's length on disk
  bool cachesWrites_ = false;    // a writable regular file
  uint64_t cachedWriteEnd_ = 0;  // writes below this may wait in the cache
  bool grewPastAGap_ = false;    // the file may now be allocated beyond cachedWriteEnd_
  uint64_t useClock_ = 0;
  std::array<Page, kPageCount> pages_;
  Page* hot_ = &pages_[0];
};

class FileTable {
 public:
  static constexpr int16_t kMaxFileNumber = 255;

  FileTable() = default;
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The lowest number no open file uses; 0 when all are taken.
  int16_t lowestFreeNumber() const;
  bool isOpen(int16_t number) const { return entry(number) != nullptr; }
  // The path of an open file; empty for a number that denotes none.
  std::string pathOf(int16_t number) const {
    const Entry* e = entry(number);
    return e == nullptr ? std::string() : e->file->path();
  }

  // Creates the file fresh (see createFreshFile: an old file or link of that name is
  // replaced, never written through) for sequential output under a free number; false when
  // it cannot be created.
  bool createForOutput(int16_t number, const std::string& path);
  RecordIo writeSequential(int16_t number, const void* bytes, uint64_t count);
  // Allocates count zero bytes for a file created for output (see CachedFile::reserve).
  bool reserveOutput(int16_t number, uint64_t count);

  // Opens a file for record access with a record length under a free number, read-only
  // when it may not be written; a missing file (or a link to none) is created empty, fresh,
  // when createMissing.
  bool openForRecords(int16_t number, const std::string& path, int recordLength,
                      bool createMissing);

  RecordIo readRecord(int16_t number, int32_t record, void* out, uint32_t width) {
    uint64_t offset = 0;
    const RecordIo where = locate(number, record, width, offset);
    if (where != RecordIo::Ok) return where;
    return entries_[number].file->read(offset, out, width);
  }
  RecordIo writeRecord(int16_t number, int32_t record, const void* in, uint32_t width) {
    uint64_t offset = 0;
    const RecordIo where = locate(number, record, width, offset);
    if (where != RecordIo::Ok) return where;
    return entries_[number].file->write(offset, in, width);
  }

  // count whole records from firstRecord on, each of the field's record length, in one
  // transfer.
  RecordIo writeRecords(int16_t number, int32_t firstRecord, const void* in, int32_t count,
                        uint32_t width) {
    uint64_t offset = 0;
    RecordIo where = locate(number, firstRecord, width, offset);
    if (where == RecordIo::Ok && width != entries_[number].recordLength) where = RecordIo::TooWide;
    if (where != RecordIo::Ok || count <= 0) return where;
    const uint64_t bytes = uint64_t{width} * static_cast<uint64_t>(count);
    if (offset + bytes - width > UINT32_MAX) return RecordIo::BadRecord;
    return entries_[number].file->writeRange(offset, in, bytes);
  }

  // The records of a series, each width bytes of out (or in) one after the other, in order:
  // what as many record transfers do, up to the first that fails (a record beyond 32 bits
  // is a bad one).
  RecordIo readRecordSeries(int16_t number, const RecordSeries& records, void* out, uint32_t width);
  RecordIo writeRecordSeries(int16_t number, const RecordSeries& records, const void* in,
                             uint32_t width);

  // Flush and close one file or all of them; false (and a line on stderr) when data could
  // not be written.
  bool close(int16_t number);
  void closeAll();

 private:
  struct Entry {
    std::shared_ptr<CachedFile> file;
    uint32_t recordLength = 0;  // 0: sequential output
  };

  const Entry* entry(int16_t number) const {
    if (number < 1 || number > kMaxFileNumber || !entries_[number].file) return nullptr;
    return &entries_[number];
  }

  RecordIo locate(int16_t number, int32_t record, uint32_t width, uint64_t& offset) const {
    const Entry* e = entry(number);
    if (e == nullptr) return RecordIo::NotOpen;
    if (e->recordLength == 0) return RecordIo::NotForRecords;
    if (width > e->recordLength) return RecordIo::TooWide;
    if (record < 1) return RecordIo::BadRecord;
    offset = static_cast<uint64_t>(record - 1) * e->recordLength;
    if (offset > UINT32_MAX) return RecordIo::BadRecord;
    return RecordIo::Ok;
  }

  RecordIo locateInSeries(int16_t number, const RecordSeries& records, int32_t k, uint32_t width,
                          uint64_t& offset) const;
  std::optional<uint64_t> offsetOfWholeSeries(int16_t number, const RecordSeries& records,
                                              uint32_t width) const;
  template <typename Transfer>
  RecordIo eachRecordOf(int16_t number, const RecordSeries& records, uint32_t width,
                        Transfer&& transfer);

  std::shared_ptr<CachedFile> adopt(int descriptor, bool writable, const std::string& path);

  std::array<Entry, kMaxFileNumber + 1> entries_{};
  int16_t openFiles_ = 0;  // so that closing them all stops at the last
};

}  // namespace pk
