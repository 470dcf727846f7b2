#include "platform/printer_port.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pk {

namespace {

std::string parentDirectory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A pipe whose reader has gone answers a write with EPIPE and a SIGPIPE that would end the
// program: the signal is held back while the port writes, and one it raised is taken away.
class SigpipeHeldBack {
 public:
  SigpipeHeldBack() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeHeldBack() {
    sigset_t pending;
    sigpending(&pending);
    if (!pendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeldBack(const SigpipeHeldBack&) = delete;
  SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool pendingBefore_ = false;
};

}  // namespace

std::string printerTargetFor(const std::string& startDirectory) {
  const char* configured = std::getenv("POLARISKOP_PRINTER");
  if (configured && *configured) return configured;
  if (!startDirectory.empty() && startDirectory.back() == '/') {
    return startDirectory + "drucker.prn";
  }
  return startDirectory + "/drucker.prn";
}

PrinterPort::~PrinterPort() {
  closeRawChannel();
}

// A pipe is opened without waiting, so that one nobody reads from is a printer that is not
// ready instead of a program that hangs; the bytes are then written waiting as usual. A
// device is opened as for printing, which lets its driver refuse an off-line printer.
int PrinterPort::openTarget(int flags) const {
  if (target_.empty()) return -1;
  struct stat info {};
  const bool pipe = ::stat(target_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
  const int fd = ::open(target_.c_str(),
                        O_WRONLY | O_APPEND | O_CLOEXEC | flags | (pipe ? O_NONBLOCK : 0), 0666);
  if (fd >= 0 && pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int PrinterPort::openForAppend() const {
  return openTarget(O_CREAT);
}

// A file that does not exist yet is ready when its directory takes new files.
bool PrinterPort::canBeOpened() const {
  const int fd = openTarget(0);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == ENOENT && !target_.empty() &&
         ::access(parentDirectory(target_).c_str(), W_OK | X_OK) == 0;
}

uint8_t PrinterPort::readPrinterStatus() {
  const bool ready = !failed_ && (rawChannel_ >= 0 || canBeOpened());
  return (ready ? kReady : kNotReady) & kStatusMask;
}

bool PrinterPort::appendTo(int fd, std::string_view bytes) {
  const SigpipeHeldBack heldBack;
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool PrinterPort::printLine(std::string_view cp437Line) {
  if (failed_) return false;
  const int fd = openForAppend();
  if (fd < 0) {
    failed_ = true;
    return false;
  }
  std::string line(cp437Line);
  line += "\r\n";
  const bool written = appendTo(fd, line);
  if (::close(fd) != 0) failed_ = true;
  return written && !failed_;
}

bool PrinterPort::openRawChannel() {
  if (failed_) return false;
  if (rawChannel_ >= 0) return true;
  rawChannel_ = openForAppend();
  if (rawChannel_ < 0) failed_ = true;
  return rawChannel_ >= 0;
}

bool PrinterPort::writeRaw(std::string_view bytes) {
  if (failed_ || rawChannel_ < 0) return false;
  return appendTo(rawChannel_, bytes);
}

void PrinterPort::closeRawChannel() {
  if (rawChannel_ < 0) return;
  if (::close(rawChannel_) != 0) failed_ = true;
  rawChannel_ = -1;
}

}  // namespace pk
