#pragma once
// A disk that becomes full on request, for writes that must fail without harm: a tmpfs of its
// own over a test directory where the test may mount one (as root), filled up by a hidden
// file; else a limit on the size of every file this process and the processes it starts
// write (RLIMIT_FSIZE, its signal ignored), so that any write beyond 512 bytes fails: room
// for a message on standard error, none for a field, a table or an optics file.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/small_file_system.h"

namespace pk::test {

class FullDisk {
 public:
  // The name of the file that fills the tmpfs.
  static constexpr const char* kFiller = ".filler";

  explicit FullDisk(const std::string& directory)
      : directory_(directory), fileSystem_(directory, "2m") {}
  ~FullDisk() { makeRoom(); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // From now on every write that needs more room fails.
  void fill() {
    if (fileSystem_.mounted()) {
      std::ofstream filler(directory_ + "/" + kFiller, std::ios::binary);
      const std::vector<char> block(4096, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
      return;
    }
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{512, previous_.rlim_max};
    limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }

  // There is room again.
  void makeRoom() {
    if (fileSystem_.mounted()) {
      std::remove((directory_ + "/" + kFiller).c_str());
      return;
    }
    if (!limited_) return;
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
    limited_ = false;
  }

 private:
  std::string directory_;
  SmallFileSystem fileSystem_;
  bool limited_ = false;
  rlimit previous_{};
  sighandler_t previousSignal_ = SIG_DFL;
};

}  // namespace pk::test
