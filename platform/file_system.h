#pragma once
// The file system as the program sees it: drives C (the root) and H (the home directory),
// a current directory of the program's own (relative names are resolved against it; the
// process's working directory is never changed), listing, existence, deletion, creation.
#include <cstdint>
#include <string>
#include <vector>

namespace pk {

struct DirectoryEntry {
  std::string name;
  bool directory = false;
};

class FileSystem {
 public:
  explicit FileSystem(std::string startDirectory);

  const std::string& currentDirectory() const { return current_; }
  // Changes into a directory (relative to the current one, or absolute); false when it is
  // not a directory that can be entered.
  bool changeDirectory(const std::string& path);
  // The absolute, normalised path of a name relative to the current directory.
  std::string resolve(const std::string& path) const;

  bool exists(const std::string& path) const;
  bool isRegularFile(const std::string& path) const;
  bool isDirectory(const std::string& path) const;
  int64_t fileSize(const std::string& path) const;  // -1 when it cannot be read
  bool removeFile(const std::string& path);
  bool makeDirectory(const std::string& path);
  // The entries of a directory except "." and hidden ones ("..." is kept), false when it
  // cannot be listed.
  bool listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) const;

  // Drives: 'C' is the root, 'H' the home directory (when it is not the root).
  std::string driveLetters() const;
  char currentDrive() const;
  // Makes a drive current, entering the directory last current on it; an unknown letter
  // leaves everything unchanged and returns false.
  bool setDrive(char letter);
  const std::string& homeDirectory() const { return home_; }

 private:
  std::string current_;
  std::string home_;
  std::string lastOnC_ = "/";
  std::string lastOnH_;
};

}  // namespace pk
