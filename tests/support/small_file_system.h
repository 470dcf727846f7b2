#pragma once
// A file system of its own over a test directory, where the test may mount one (as root): a
// tmpfs of the given size ("64k"), made read-only on request, gone with the object.
#include <sys/mount.h>

#include <string>
#include <utility>

namespace pk::test {

class SmallFileSystem {
 public:
  SmallFileSystem(std::string directory, const std::string& size)
      : directory_(std::move(directory)), options_("size=" + size) {
    mounted_ = ::mount("tmpfs", directory_.c_str(), "tmpfs", 0, options_.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  bool makeReadOnly() {
    return ::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   options_.c_str()) == 0;
  }

 private:
  std::string directory_;
  std::string options_;
  bool mounted_ = false;
};

}  // namespace pk::test
