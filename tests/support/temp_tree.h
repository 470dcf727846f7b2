#pragma once
// A directory tree made for one test below /tmp and removed with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_directory.h"

namespace pk::test {

class TempTree {
 public:
  const std::string& root() const { return directory_.path(); }
  std::string path(const std::string& relative) const { return directory_.file(relative); }

  void file(const std::string& relative, const std::string& content = "") const {
    std::ofstream out(path(relative), std::ios::binary);
    out << content;
  }
  void dir(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
  }

 private:
  pk::test::ScratchDirectory directory_{"filesel"};
};

}  // namespace pk::test
