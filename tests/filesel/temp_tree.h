/*
 * The constructor has mkdtemp fill in the six X's of a name pattern under the system's temporary
 * directory and keeps the result as the root. The other members build their paths from that root,
 * and the destructor deletes it with all it holds.
 */
#pragma once
// A directory tree made for one test below /tmp and removed with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pk::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "filesel-XXXXXX").string();
    // mkdtemp writes the unique name into the buffer itself, hence the mutable data(). A
    // constructor cannot use the fatal ASSERT macros, so a failure is recorded with ADD_FAILURE.
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
  }
  ~TempTree() {
    // The overload with an error code does not report a failed removal by throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // A copy would share the root, and the first of the two to be destroyed would delete the tree
  // under the other.
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // The parent directory has to exist, since ofstream creates none; nested files need a call of
  // dir() first.
  void file(const std::string& relative, const std::string& content = "") const {
    std::ofstream out(path(relative), std::ios::binary);
    out << content;
  }
  void dir(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
  }

 private:
  std::string root_;
};

}  // namespace pk::testing
