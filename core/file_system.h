#pragma once
// The file system as the program sees it: drives C (the root) and H (the home directory),
// a current directory of the program's own (relative names are resolved against it; the
// process's working directory is never changed), listing, existence, deletion, creation.
#include <cstdint>
#include <cstdio>
#include <optional>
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
  // Creates an empty file that did not exist (never one that does, not even through a link);
  // 0 when created, else the errno of the failure (EEXIST when the name is taken).
  int createNewFile(const std::string& path);
  // The ordinary entries of a directory: "." and hidden names (a leading dot) are left
  // out, ".." is kept except in the root. False when the directory cannot be listed.
  bool listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) const;
  // Whether a directory can be listed (a drive whose current directory cannot is not ready).
  bool canList(const std::string& path) const;

  // What trying to open a name for reading tells about it as a target file name.
  enum class OpenProbe { Opened, BadName, OtherFailure };
  OpenProbe probeOpen(const std::string& name) const;

  // Drives: 'C' is the root, 'H' the home directory (when it is not the root).
  std::string driveLetters() const;
  char currentDrive() const;
  // Makes a drive current, entering the directory last current on it; an unknown letter
  // leaves everything unchanged and returns false.
  bool setDrive(char letter);
  // The top directory of a drive: "/" for C, the home directory for H.
  std::string driveRoot(char letter) const;
  const std::string& homeDirectory() const { return home_; }

 private:
  std::string current_;
  std::string home_;
  std::string lastOnC_ = "/";
  std::string lastOnH_;
};

// A piece of a line: its bytes, and whether the line ends with them.
struct LinePart {
  std::string text;
  bool lineEnds = false;
};

// Reading a text file line by line; a line ends at CR LF, LF or a lone CR, and a last line
// without an end still counts.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader() { close(); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool open(const std::string& absolutePath);
  bool readLine(std::string& line);  // false at the end of the file
  // The line in parts of at most `most` bytes, so that a line of any length costs no more
  // memory than that; nothing at the end of the file.
  std::optional<LinePart> readLinePart(size_t most);
  void close();

 private:
  std::FILE* file_ = nullptr;
  bool inLine_ = false;  // a part has been read of a line that goes on
};

}  // namespace pk
