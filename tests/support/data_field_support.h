#pragma once
// A machine for data field tests: a back end that types the keys it is given and, once
// they are used up, ends the program as a closed window would; and a directory below /tmp
// that goes away with the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/null_backend.h"
#include "platform/program_exit.h"
#include "tests/support/scratch_directory.h"

namespace pk::test {

// Types the keys it is given; a waiting read after the last one ends the program as a
// closed window would.
using TypingBackend = NullBackend;

class FieldDirectory {
 public:
  const std::string& root() const { return directory_.path(); }
  std::string path(const std::string& name) const { return directory_.file(name); }

 private:
  test::ScratchDirectory directory_{"fields"};
};

inline std::vector<uint8_t> fileByteValues(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline int64_t fileLength(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// A machine whose current directory is a fresh directory of its own.
struct FieldMachine {
  FieldDirectory dir;
  TypingBackend backend;
  Machine machine{backend, dir.root(), dir.path("drucker.prn")};
};

}  // namespace pk::test
