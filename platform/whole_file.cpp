/*
 * Reads a file into memory up to a size limit and reports failures as text in the result. The size
 * from fstat rejects large regular files early, but the count of bytes really read decides, since
 * a file can grow and a pipe has no size to go by.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pk {
namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kChunkBytes = 64 * 1024;

WholeFile failed(const std::string& why) {
  WholeFile file;
  file.failure = why;
  return file;
}

WholeFile tooLarge(size_t mostBytes) {
  // 3145728 reads as "3 MiB", while 1500 stays "1500 bytes".
  const bool inMiB = mostBytes >= kMiB && mostBytes % kMiB == 0;
  return failed("larger than " + std::to_string(inMiB ? mostBytes / kMiB : mostBytes) +
                (inMiB ? " MiB" : " bytes"));
}

// Reads to the end, or one byte past mostBytes; false (errno set) on a read error.
bool readAtMost(int fd, size_t mostBytes, std::string& bytes) {
  char chunk[kChunkBytes];
  while (bytes.size() <= mostBytes) {
    // The one extra byte tells a file of exactly mostBytes from a larger one.
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, mostBytes + 1 - bytes.size()));
    if (got == 0) return true;
    if (got < 0) {
      // A signal interrupted the read before any data came; try again.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

WholeFile readOpenFile(int fd, size_t mostBytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(std::strerror(errno));
  // Opening a directory for reading succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) return failed(std::strerror(EISDIR));
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > mostBytes) {
    return tooLarge(mostBytes);
  }
  WholeFile file;
  if (S_ISREG(st.st_mode)) file.bytes.reserve(static_cast<size_t>(st.st_size));
  if (!readAtMost(fd, mostBytes, file.bytes)) return failed(std::strerror(errno));
  if (file.bytes.size() > mostBytes) return tooLarge(mostBytes);
  file.read = true;
  return file;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, size_t mostBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(std::strerror(errno));
  // Errors are already text when this returns, so close cannot disturb errno for them.
  WholeFile file = readOpenFile(fd, mostBytes);
  ::close(fd);
  return file;
}

}  // namespace pk
