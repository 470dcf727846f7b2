#pragma once
// What the harnesses share: a scratch directory of their own for the files an input becomes
// (in memory-backed /dev/shm where there is one), and a check that aborts with its reason, so
// that libFuzzer keeps the input as a finding.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace pk::fuzz {

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A directory for this process, emptied for every input and removed when the process ends.
inline const std::string& scratchDirectory() {
  static const std::string dir = [] {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    return (base / ("polariskop-fuzz-" + std::to_string(::getpid()))).string();
  }();
  // Registered once the path exists, so that it runs before the path is destroyed.
  static const bool removedAtExit = [] {
    return std::atexit([] {
             std::error_code ignored;
             std::filesystem::remove_all(scratchDirectory(), ignored);
           }) == 0;
  }();
  (void)removedAtExit;
  return dir;
}

// The directory with nothing in it, created where it is missing: what the last input left
// there is removed (a link, never what it leads to), and the directory itself stays.
inline void emptyDirectory(const std::string& dir) {
  std::error_code ignored;
  if (std::filesystem::create_directories(dir, ignored)) return;
  DIR* entries = ::opendir(dir.c_str());
  if (entries == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // One system call for a file or a link; a directory goes with all it holds.
  for (const std::string& name : names) {
    if (::unlinkat(::dirfd(entries), name.c_str(), 0) != 0) {
      std::filesystem::remove_all(dir + "/" + name, ignored);
    }
  }
  ::closedir(entries);
}

inline std::string freshScratchDirectory() {
  const std::string& dir = scratchDirectory();
  emptyDirectory(dir);
  return dir;
}

// The bytes of a regular file, in one read of its length; none for anything else.
inline std::string readFile(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    bytes.resize(static_cast<size_t>(status.st_size));
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  ::close(fd);
  return bytes;
}

inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pk::fuzz
