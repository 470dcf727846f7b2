#pragma once
// The program's one table of open files, known by small numbers: each new file takes the
// lowest free number. Data fields (element access with a record length) live here.
#include <cstdint>

namespace pk {

class FileTable {
 public:
  FileTable() = default;
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Flushes and closes every open file.
  void closeAll();
};

}  // namespace pk
