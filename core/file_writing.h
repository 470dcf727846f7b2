#pragma once
// How the program writes a file. A file it creates is created fresh: whatever the name stood
// for (an old file, a symbolic link planted in a received data directory) is removed first and
// never opened, so nothing is written outside the directory. A file that takes the place of
// another is written whole: under a hidden temporary name in the same directory, renamed over
// the old one once complete; a failed or interrupted write leaves the old file as it was.
#include <cstdint>
#include <cstdio>
#include <string>

namespace pk {

// A new empty file under path, open for reading and writing, or -1 with errno set. An old file
// or symbolic link of that name is removed first (its target stays untouched); a directory or
// device of that name stays, and the creation fails.
int createFreshFile(const std::string& path);

// Whose name a file written whole has.
enum class NameOwner {
  Program,  // a field in a data directory: a symbolic link there is replaced, never followed,
            // and a directory or device of that name is never replaced
  User,     // a name the user gave: a link leads to the file that is replaced, and a device or
            // a pipe takes the bytes as they come
};

class FileReplacement {
 public:
  // Creates the temporary file beside path (or, for a device or pipe the user named, opens it).
  FileReplacement(const std::string& path, NameOwner owner);
  // Removes the temporary file unless committed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False (see failure()) when there is nothing to write into.
  bool ready() const { return !writingPath_.empty(); }
  // The file being written: the temporary one, or the named device itself.
  const std::string& writingPath() const { return writingPath_; }
  // The file being written as a stream; it belongs to the replacement.
  std::FILE* stream() const { return stream_; }
  // Fills the temporary file with the bytes the name holds now (read through a link, if one).
  bool copyCurrentContent();
  // Closes the stream and puts the written file in the place of the old one; false (see
  // failure()) when the bytes could not all be written or the name not replaced, and then
  // the temporary file is gone and the old file stays.
  bool commit();
  // Why the last step failed, in the system's words (strerror), and as its errno.
  const std::string& failure() const { return failure_; }
  int error() const { return error_; }

 private:
  bool fail();
  void removeTemporary();

  std::string target_;       // the name that is replaced
  std::string writingPath_;  // empty when nothing could be created
  std::string temporaryPath_;
  bool temporaryExists_ = false;
  std::FILE* stream_ = nullptr;
  bool inPlace_ = false;
  int pendingSlot_ = -1;
  std::string failure_;
  int error_ = 0;
};

// From now on Ctrl+C (SIGINT) and SIGTERM first remove every temporary file not yet committed,
// then end the process as the signal does.
void removeTemporariesWhenInterrupted();

}  // namespace pk
