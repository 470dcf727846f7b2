#pragma once
// An input file read whole at once, up to a size the caller names: a file without an end
// (/dev/zero, a pipe that keeps writing) is refused at that size instead of filling memory.
#include <cstddef>
#include <string>

namespace pk {

struct WholeFile {
  bool read = false;
  std::string bytes;
  std::string failure;  // why not, in plain words: "Is a directory", "larger than 16 MiB"
};

WholeFile readWholeFile(const std::string& path, size_t mostBytes);

}  // namespace pk
