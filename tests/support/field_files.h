#pragma once
// The data fields of a fresh directory below /tmp that goes away with the test, and reading
// back what they left on disk.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/data_field.h"
#include "tests/support/scratch_directory.h"

namespace pk::test {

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

// Data fields whose current directory is a fresh directory of their own.
struct FieldFiles {
  FieldDirectory dir;
  DataFields fields{dir.root()};
};

}  // namespace pk::test
