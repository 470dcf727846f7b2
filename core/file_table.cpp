#include "core/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/file_writing.h"

namespace pk {
namespace {

RecordIo failureOf(int error) {
  return error == ENOSPC || error == EDQUOT ? RecordIo::DiskFull : RecordIo::Failed;
}

// Writes all bytes at offset; on failure, written tells how many made it.
RecordIo writeAll(int fd, const uint8_t* bytes, uint64_t count, uint64_t offset,
                  uint64_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t n =
        ::pwrite(fd, bytes + written, count - written, static_cast<off_t>(offset + written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failureOf(errno);
    // Without this a write that makes no progress would loop forever.
    if (n == 0) return RecordIo::DiskFull;
    written += static_cast<uint64_t>(n);
  }
  return RecordIo::Ok;
}

// Reads up to count bytes at offset; fewer at the end of the file.
bool readAll(int fd, uint8_t* bytes, uint64_t count, uint64_t offset, uint64_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  return true;
}

bool isDirectory(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

CachedFile::CachedFile(int descriptor, bool writable, std::string path)
    : fd_(descriptor), writable_(writable), path_(std::move(path)) {
  measure();
}

CachedFile::~CachedFile() {
  flush();
  ::close(fd_);
}

// Takes the file's length and identity from disk, and how far writes may wait in the
// cache: up to the first hole of a regular file, since only there is the space already
// allocated and a write cannot meet a full disk.
void CachedFile::measure() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return;
  device_ = static_cast<uint64_t>(st.st_dev);
  inode_ = static_cast<uint64_t>(st.st_ino);
  const bool regular = S_ISREG(st.st_mode);
  size_ = regular ? static_cast<uint64_t>(st.st_size) : 0;
  cachesWrites_ = writable_ && regular;
  cachedWriteEnd_ = 0;
  grewPastAGap_ = false;
  if (!cachesWrites_ || size_ == 0) return;
  const off_t hole = ::lseek(fd_, 0, SEEK_HOLE);
  if (hole >= 0) cachedWriteEnd_ = std::min(size_, static_cast<uint64_t>(hole));
}

// After the file grew past a gap, a write inside it asks the file system once how far the
// allocated part now reaches (as measure does at the opening), so that a raster written
// column by column beyond its end is cached from its second column on. A write into a real
// hole still goes to disk.
void CachedFile::learnAllocatedPart() {
  if (!grewPastAGap_) return;
  grewPastAGap_ = false;
  const off_t hole = ::lseek(fd_, static_cast<off_t>(cachedWriteEnd_), SEEK_HOLE);
  if (hole >= 0)
    cachedWriteEnd_ = std::max(cachedWriteEnd_, std::min(size_, static_cast<uint64_t>(hole)));
}

RecordIo CachedFile::readSlow(uint64_t offset, void* out, uint32_t width) {
  auto* to = static_cast<uint8_t*>(out);
  while (width > 0) {
    Page* page = nullptr;
    const RecordIo result = pageFor(offset >> kPageShift, page);
    if (result != RecordIo::Ok) return result;
    // The mask works because the page size is a power of two. If pages had 4096 bytes, 8 bytes at
    // offset 4092 would be taken as 4 from page 0 and 4 from page 1.
    const uint32_t at = static_cast<uint32_t>(offset) & (kPageBytes - 1);
    const uint32_t piece = std::min(width, kPageBytes - at);
    std::memcpy(to, page->bytes.get() + at, piece);
    to += piece;
    offset += piece;
    width -= piece;
  }
  return RecordIo::Ok;
}

RecordIo CachedFile::writeSlow(uint64_t offset, const void* in, uint32_t width) {
  if (offset + width > cachedWriteEnd_ && offset + width <= size_) learnAllocatedPart();
  if (offset + width > cachedWriteEnd_) return writeThrough(offset, in, width);
  const auto* from = static_cast<const uint8_t*>(in);
  while (width > 0) {
    Page* page = nullptr;
    const RecordIo result = pageFor(offset >> kPageShift, page);
    if (result != RecordIo::Ok) return result;
    const uint32_t at = static_cast<uint32_t>(offset) & (kPageBytes - 1);
    const uint32_t piece = std::min(width, kPageBytes - at);
    std::memcpy(page->bytes.get() + at, from, piece);
    page->markDirty(at, at + piece);
    from += piece;
    offset += piece;
    width -= piece;
  }
  return RecordIo::Ok;
}

// A write the cache may not hold: it goes to disk now, and cached copies of its bytes follow.
RecordIo CachedFile::writeThrough(uint64_t offset, const void* in, uint64_t count) {
  const auto* from = static_cast<const uint8_t*>(in);
  uint64_t written = 0;
  const RecordIo result = writeAll(fd_, from, count, offset, written);
  const uint64_t end = offset + written;
  // Written without a gap after the allocated part: that part now reaches further. Past a
  // gap, the file system allocates whole blocks, so the gap may be allocated too.
  if (cachesWrites_ && offset <= cachedWriteEnd_) {
    cachedWriteEnd_ = std::max(cachedWriteEnd_, end);
  } else if (cachesWrites_ && end > size_) {
    grewPastAGap_ = true;
  }
  size_ = std::max(size_, end);
  for (Page& page : pages_) {
    if (page.index == kNoPage) continue;
    const uint64_t base = page.index << kPageShift;
    const uint64_t lo = std::max(offset, base);
    const uint64_t hi = std::min(end, base + kPageBytes);
    if (lo < hi) std::memcpy(page.bytes.get() + (lo - base), from + (lo - offset), hi - lo);
  }
  return result;
}

RecordIo CachedFile::append(const void* bytes, uint64_t count) {
  return writeThrough(size_, bytes, count);
}

bool CachedFile::reserve(uint64_t count) {
  // Mode 0 also lengthens the file, so size_ follows. cachedWriteEnd_ is not moved here.
  if (::fallocate(fd_, 0, 0, static_cast<off_t>(count)) == 0) {
    size_ = std::max(size_, count);
    return true;
  }
  // Whatever part was allocated goes again, so that nothing of the attempt remains.
  if (::ftruncate(fd_, 0) == 0) truncated();
  return false;
}

RecordIo CachedFile::pageFor(uint64_t index, Page*& page) {
  for (Page& p : pages_) {
    if (p.index == index) {
      page = hot_ = &p;
      p.lastUse = ++useClock_;
      return RecordIo::Ok;
    }
  }
  // Takes a page that has no buffer yet, else the one used longest ago.
  Page* victim = &pages_[0];
  for (Page& p : pages_) {
    if (!p.bytes) {
      victim = &p;
      break;
    }
    if (p.lastUse < victim->lastUse) victim = &p;
  }
  // The victim's waiting bytes must be stored before load overwrites them. If that fails, the page
  // keeps them and the request fails instead.
  RecordIo result = writeBack(*victim);
  if (result == RecordIo::Ok) result = load(*victim, index);
  if (result != RecordIo::Ok) return result;
  page = hot_ = victim;
  victim->lastUse = ++useClock_;
  return RecordIo::Ok;
}

// Bytes behind the end of the file read as zero.
RecordIo CachedFile::load(Page& page, uint64_t index) {
  // Left uninitialised: what is not read from the file is zeroed below.
  if (!page.bytes) page.bytes.reset(new uint8_t[kPageBytes]);
  page.index = kNoPage;
  const uint64_t base = index << kPageShift;
  const uint64_t wanted = size_ > base ? std::min<uint64_t>(kPageBytes, size_ - base) : 0;
  uint64_t got = 0;
  if (!readAll(fd_, page.bytes.get(), wanted, base, got)) return RecordIo::Failed;
  std::memset(page.bytes.get() + got, 0, kPageBytes - got);
  page.index = index;
  return RecordIo::Ok;
}

RecordIo CachedFile::writeBack(Page& page) {
  if (page.dirtyBegin == page.dirtyEnd) return RecordIo::Ok;
  const uint64_t base = page.index << kPageShift;
  uint64_t written = 0;
  const RecordIo result =
      writeAll(fd_, page.bytes.get() + page.dirtyBegin, page.dirtyEnd - page.dirtyBegin,
               base + page.dirtyBegin, written);
  // The dirty range stays marked on failure, so a later flush or eviction tries again.
  if (result != RecordIo::Ok) return result;
  page.dirtyBegin = page.dirtyEnd = 0;
  return RecordIo::Ok;
}

bool CachedFile::flush() {
  bool ok = true;
  // writeBack stands before ok in the condition, so the remaining pages are still tried after one
  // has failed.
  for (Page& page : pages_) ok = writeBack(page) == RecordIo::Ok && ok;
  return ok;
}

void CachedFile::truncated() {
  for (Page& page : pages_) {
    page.index = kNoPage;
    page.dirtyBegin = page.dirtyEnd = 0;
  }
  size_ = 0;
  cachedWriteEnd_ = 0;
  grewPastAGap_ = false;
}

void CachedFile::offerDescriptor(int descriptor, bool writable) {
  // Takes ownership of the descriptor either way: it is closed if it adds nothing, or replaces a
  // read-only one. The pages stay valid across the exchange, and a file open only for reading has
  // no writes waiting in them.
  if (writable_ || !writable) {
    ::close(descriptor);
    return;
  }
  ::close(fd_);
  fd_ = descriptor;
  writable_ = true;
  measure();
}

FileTable::~FileTable() {
  closeAll();
}

int16_t FileTable::lowestFreeNumber() const {
  for (int16_t number = 1; number <= kMaxFileNumber; ++number) {
    if (!entries_[number].file) return number;
  }
  return 0;
}

// Numbers open on the same file share its cache, so that each sees what the others wrote.
std::shared_ptr<CachedFile> FileTable::adopt(int descriptor, bool writable,
                                             const std::string& path) {
  struct stat st {};
  if (::fstat(descriptor, &st) == 0) {
    // Compares device and inode, not paths, so two names linked to one file also meet in one
    // cache. The shared file keeps the path it was first opened under.
    for (const Entry& e : entries_) {
      if (e.file &&
          e.file->sameFileAs(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino))) {
        e.file->offerDescriptor(descriptor, writable);
        return e.file;
      }
    }
  }
  return std::make_shared<CachedFile>(descriptor, writable, path);
}

bool FileTable::createForOutput(int16_t number, const std::string& path) {
  if (number < 1 || number > kMaxFileNumber || entries_[number].file) return false;
  const int fd = createFreshFile(path);
  if (fd < 0) return false;
  auto file = adopt(fd, true, path);
  entries_[number] = Entry{std::move(file), 0};
  ++openFiles_;
  return true;
}

RecordIo FileTable::writeSequential(int16_t number, const void* bytes, uint64_t count) {
  const Entry* e = entry(number);
  if (e == nullptr) return RecordIo::NotOpen;
  return e->file->append(bytes, count);
}

bool FileTable::reserveOutput(int16_t number, uint64_t count) {
  const Entry* e = entry(number);
  return e != nullptr && e->file->reserve(count);
}

bool FileTable::openForRecords(int16_t number, const std::string& path, int recordLength,
                               bool createMissing) {
  if (number < 1 || number > kMaxFileNumber || entries_[number].file || recordLength < 1) {
    return false;
  }
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && createMissing) fd = createFreshFile(path);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return false;
  if (isDirectory(fd)) {
    ::close(fd);
    return false;
  }
  entries_[number] = Entry{adopt(fd, writable, path), static_cast<uint32_t>(recordLength)};
  ++openFiles_;
  return true;
}

RecordIo FileTable::locateInSeries(int16_t number, const RecordSeries& records, int32_t k,
                                   uint32_t width, uint64_t& offset) const {
  const int64_t record = records.first + int64_t{records.stride} * k;
  if (record < INT32_MIN || record > INT32_MAX) return RecordIo::BadRecord;
  return locate(number, static_cast<int32_t>(record), width, offset);
}

// Where the first and the last record of a series can be transferred, so can every one
// between them: the first one's offset, from which the others are counted on.
std::optional<uint64_t> FileTable::offsetOfWholeSeries(int16_t number, const RecordSeries& records,
                                                       uint32_t width) const {
  uint64_t first = 0, last = 0;
  if (records.count <= 0 || locateInSeries(number, records, 0, width, first) != RecordIo::Ok ||
      locateInSeries(number, records, records.count - 1, width, last) != RecordIo::Ok) {
    return std::nullopt;
  }
  return first;
}

// transfer(offset, at) for each record of the series in turn (at: where its bytes are in the
// caller's), while each succeeds.
template <typename Transfer>
RecordIo FileTable::eachRecordOf(int16_t number, const RecordSeries& records, uint32_t width,
                                 Transfer&& transfer) {
  const std::optional<uint64_t> first = offsetOfWholeSeries(number, records, width);
  const int64_t step = first ? int64_t{entries_[number].recordLength} * records.stride : 0;
  for (int32_t k = 0; k < records.count; ++k) {
    uint64_t offset = 0;
    if (first) {
      offset = static_cast<uint64_t>(static_cast<int64_t>(*first) + step * k);
    } else {
      const RecordIo where = locateInSeries(number, records, k, width, offset);
      if (where != RecordIo::Ok) return where;
    }
    const RecordIo io = transfer(offset, static_cast<size_t>(k) * width);
    if (io != RecordIo::Ok) return io;
  }
  return RecordIo::Ok;
}

RecordIo FileTable::readRecordSeries(int16_t number, const RecordSeries& records, void* out,
                                     uint32_t width) {
  auto* to = static_cast<uint8_t*>(out);
  if (records.stride == 1) {
    // Whole neighbouring records: one copy.
    const uint64_t bytes = uint64_t{width} * static_cast<uint64_t>(std::max(records.count, 0));
    const std::optional<uint64_t> first = offsetOfWholeSeries(number, records, width);
    if (first && width == entries_[number].recordLength && bytes <= UINT32_MAX) {
      return entries_[number].file->read(*first, to, static_cast<uint32_t>(bytes));
    }
  }
  return eachRecordOf(number, records, width, [&](uint64_t offset, size_t at) {
    return entries_[number].file->read(offset, to + at, width);
  });
}

RecordIo FileTable::writeRecordSeries(int16_t number, const RecordSeries& records, const void* in,
                                      uint32_t width) {
  const auto* from = static_cast<const uint8_t*>(in);
  return eachRecordOf(number, records, width, [&](uint64_t offset, size_t at) {
    return entries_[number].file->write(offset, from + at, width);
  });
}

bool FileTable::close(int16_t number) {
  if (!isOpen(number)) return true;
  Entry& e = entries_[number];
  bool ok = true;
  if (e.file.use_count() == 1 && !e.file->flush()) {
    ok = false;
    std::fprintf(stderr, "polariskop: %s: data could not be written\n", e.file->path().c_str());
  }
  e = Entry{};
  --openFiles_;
  return ok;
}

void FileTable::closeAll() {
  for (int16_t number = 1; openFiles_ > 0 && number <= kMaxFileNumber; ++number) close(number);
}

}  // namespace pk
