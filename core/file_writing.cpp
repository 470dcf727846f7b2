/*
 * Writes files by creating a temporary file beside the target, filling it through a stream and
 * renaming it over the target on commit. The constructor picks the path: a non-regular file the
 * user named is opened in place, and other accepted names get a temporary file. Each temporary
 * name also tries to hold a slot in a process-wide table, which the signal handler walks to unlink
 * what is unfinished. Errors travel through errno to fail(), so cleanup code between a failing
 * call and fail() has to preserve it.
 */
#include "core/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace pk {
namespace {

// The temporary files not yet committed, for a signal handler to remove: a signal can come at
// any moment, so this one table is the process's, of fixed size, and changed only atomically.
constexpr int kPendingSlots = 32;
// A slot goes from kFree to kFilling to kPending and back to kFree. The handler acts only on
// kPending, so it never reads a name that is still being copied.
enum SlotState : int { kFree, kFilling, kPending };
std::atomic<int> slotStates[kPendingSlots];
char pendingNames[kPendingSlots][PATH_MAX];

int rememberPending(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    // Reset on each pass, because a failed exchange overwrites it with the state it found.
    int expected = kFree;
    if (!slotStates[slot].compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(pendingNames[slot], name.c_str(), name.size() + 1);
    slotStates[slot].store(kPending);
    return slot;
  }
  // With no slot free the file can still be created; a signal then just does not remove it.
  return -1;
}

void forgetPending(int slot) {
  if (slot >= 0) slotStates[slot].store(kFree);
}

void removePendingAndEnd(int signal) {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (slotStates[slot].load() == kPending) ::unlink(pendingNames[slot]);
  }
  // The signal is blocked while its handler runs, so the raised one arrives on return and ends the
  // process by the default action.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Keeps the slash, so "data/a.dat" gives "data/" and a bare name gives an empty string, which
// leaves the temporary name relative too.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name the user gave stands for, through symbolic links.
std::string fileNamedBy(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// A new hidden file (the file selector leaves it out) beside target: its name, its slot among
// the pending ones (taken before the file exists, so that no signal finds it unknown), and
// the descriptor or -1 with errno set.
int createBeside(const std::string& target, std::string& name, int& slot) {
  static std::atomic<unsigned> made{0};
  // For target "data/a.dat" in process 1234 the first name tried is "data/.a.dat.1234-0.tmp". The
  // counter is shared by all calls, so threads writing the same target get different names.
  const std::string stem = directoryOf(target) + "." + fileNameOf(target).substr(0, 64) + "." +
                           std::to_string(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + "-" + std::to_string(made++) + ".tmp";
    slot = rememberPending(name);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    forgetPending(slot);
    slot = -1;
    errno = error;
    if (error != EEXIST) return -1;
  }
  return -1;
}

bool copyBytes(int from, std::FILE* to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Flushing here makes a late write error count as a failed copy, and lets a reader of the file
    // by name see all the bytes.
    if (n == 0) return std::fflush(to) == 0;
    if (std::fwrite(buffer, 1, static_cast<size_t>(n), to) != static_cast<size_t>(n)) return false;
  }
}

}  // namespace

int createFreshFile(const std::string& path) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && (S_ISREG(old.st_mode) || S_ISLNK(old.st_mode))) {
    ::unlink(path.c_str());
  }
  // O_EXCL makes the call fail if something has taken the name again since the unlink.
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

FileReplacement::FileReplacement(const std::string& path, NameOwner owner) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (owner == NameOwner::User && exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    fail();
    return;
  }
  if (owner == NameOwner::User && exists && !S_ISREG(st.st_mode)) {
    inPlace_ = true;
    stream_ = std::fopen(path.c_str(), "wb");
    if (stream_ == nullptr) {
      fail();
      return;
    }
    target_ = writingPath_ = path;
    return;
  }
  // A directory or a device in a data directory is never replaced.
  struct stat entry {};
  if (owner == NameOwner::Program && ::lstat(path.c_str(), &entry) == 0 &&
      !S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) {
    // The lstat succeeded, so errno is set by hand for fail() to record.
    errno = S_ISDIR(entry.st_mode) ? EISDIR : EEXIST;
    fail();
    return;
  }
  target_ = owner == NameOwner::User ? fileNamedBy(path) : path;
  std::string temporary;
  const int fd = createBeside(target_, temporary, pendingSlot_);
  if (fd < 0) {
    fail();
    return;
  }
  writingPath_ = temporaryPath_ = temporary;
  temporaryExists_ = true;
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    ::close(fd);
    fail();
  }
}

FileReplacement::~FileReplacement() {
  if (stream_ != nullptr) std::fclose(stream_);
  removeTemporary();
}

bool FileReplacement::copyCurrentContent() {
  const int from = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return fail();
  const bool copied = copyBytes(from, stream_);
  const int error = errno;
  ::close(from);
  errno = error;
  return copied || fail();
}

bool FileReplacement::commit() {
  if (!ready()) return false;
  std::FILE* stream = stream_;
  // Cleared before closing because fclose gives up the stream even when it fails; otherwise fail()
  // would close it a second time.
  stream_ = nullptr;
  if (std::fclose(stream) != 0) return fail();
  if (inPlace_) return true;
  // The file that is replaced keeps its permissions.
  struct stat old {};
  if (::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::chmod(writingPath_.c_str(), old.st_mode & 07777);
  }
  if (std::rename(writingPath_.c_str(), target_.c_str()) != 0) return fail();
  // After the rename the temporary name is gone, so removeTemporary() only has the slot left to
  // free.
  temporaryExists_ = false;
  removeTemporary();
  return true;
}

bool FileReplacement::fail() {
  // Read first, since closing and unlinking below may change errno.
  error_ = errno;
  failure_ = std::strerror(error_);
  writingPath_.clear();
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  removeTemporary();
  return false;
}

void FileReplacement::removeTemporary() {
  if (temporaryExists_) ::unlink(temporaryPath_.c_str());
  temporaryExists_ = false;
  // Freed only after the unlink, so a signal in between still finds the name.
  forgetPending(pendingSlot_);
  pendingSlot_ = -1;
}

void removeTemporariesWhenInterrupted() {
  struct sigaction action {};
  action.sa_handler = removePendingAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

}  // namespace pk
