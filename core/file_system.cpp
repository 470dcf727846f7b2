/*
 * Path arguments of FileSystem are made absolute against current_ before a system call sees them.
 * The current drive is not stored but follows from whether current_ lies in home_, while lastOnC_
 * and lastOnH_ remember where a drive change returns to. Failures come back as return values, not
 * exceptions. LineReader stands apart: it takes an absolute path and keeps just its stream and
 * whether a line is half read.
 */
#include "core/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace pk {
namespace {

// Works on the text alone, without following links: ".." drops the name before it and does nothing
// at the root. "/a//b/./../c/" gives "/a/c", an empty path "/". The result has no trailing slash
// except for the root itself, which isInside relies on.
std::string normalise(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    const size_t next = path.find('/', pos);
    const std::string part =
        path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// stat follows symbolic links, so a link is judged by its target and a dangling one counts as
// missing.
bool statPath(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0;
}

// Both paths must be normalised. The slash after the prefix is checked so that "/home/ab" is not
// taken to be inside "/home/a".
bool isInside(const std::string& path, const std::string& dir) {
  if (dir.empty() || dir == "/") return true;
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

// A name a file can have in a directory: no separator, no wildcard, no NUL, not longer
// than the file system allows, and not hidden (a leading dot, which also rules out a
// directory's own and parent entry): the selector never lists such a file, so what is
// written under it could not be chosen again.
bool isPossibleFileName(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.size() > NAME_MAX) return false;
  // The explicit length 4 keeps the NUL in the set; read as a plain C string it would end after
  // the question mark.
  return name.find_first_of(std::string("/*?\0", 4)) == std::string::npos;
}

}  // namespace

FileSystem::FileSystem(std::string startDirectory) {
  const char* home = std::getenv("HOME");
  // Without a HOME the home directory is the root, which leaves drive C alone.
  home_ = normalise(home && *home ? home : "/");
  current_ = normalise(startDirectory.empty() ? "/" : startDirectory);
  lastOnH_ = home_;
  // currentDrive reads home_ and current_, so both must be set by now. The drive not started on
  // begins at its top directory.
  if (currentDrive() == 'H') {
    lastOnH_ = current_;
  } else {
    lastOnC_ = current_;
  }
}

std::string FileSystem::resolve(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return normalise(path);
  return normalise(current_ + "/" + path);
}

bool FileSystem::changeDirectory(const std::string& path) {
  const std::string target = resolve(path);
  // Entering a directory takes search permission, not just its existence. On failure current_ and
  // the remembered directories stay as they were.
  if (!isDirectory(target) || ::access(target.c_str(), X_OK) != 0) return false;
  current_ = target;
  if (currentDrive() == 'H') {
    lastOnH_ = current_;
  } else {
    lastOnC_ = current_;
  }
  return true;
}

bool FileSystem::exists(const std::string& path) const {
  struct stat st;
  return statPath(resolve(path), st);
}

bool FileSystem::isRegularFile(const std::string& path) const {
  struct stat st;
  return statPath(resolve(path), st) && S_ISREG(st.st_mode);
}

bool FileSystem::isDirectory(const std::string& path) const {
  struct stat st;
  return statPath(resolve(path), st) && S_ISDIR(st.st_mode);
}

int64_t FileSystem::fileSize(const std::string& path) const {
  struct stat st;
  if (!statPath(resolve(path), st)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileSystem::removeFile(const std::string& path) {
  // unlink removes a link itself, not its target, and fails on a directory.
  return ::unlink(resolve(path).c_str()) == 0;
}

bool FileSystem::makeDirectory(const std::string& path) {
  return ::mkdir(resolve(path).c_str(), 0777) == 0;
}

int FileSystem::createNewFile(const std::string& path) {
  // O_EXCL makes the test and the creation one step, so a file that appears in between is not
  // overwritten.
  const int fd = ::open(resolve(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

bool FileSystem::listDirectory(const std::string& path,
                               std::vector<DirectoryEntry>& entries) const {
  const std::string dir = resolve(path);
  DIR* handle = ::opendir(dir.c_str());
  if (!handle) return false;
  // Cleared only once the directory is open, so a failure leaves the caller's list untouched.
  entries.clear();
  while (const dirent* e = ::readdir(handle)) {
    const std::string name = e->d_name;
    if (name == ".") continue;
    if (name == "..") {
      if (dir != "/") entries.push_back({name, true});
      continue;
    }
    if (name[0] == '.') continue;
    // Entries that vanished or are dangling links drop out here; devices, pipes and sockets match
    // neither branch below.
    struct stat st;
    if (!statPath(dir + (dir == "/" ? "" : "/") + name, st)) continue;
    if (S_ISDIR(st.st_mode)) {
      entries.push_back({name, true});
    } else if (S_ISREG(st.st_mode)) {
      entries.push_back({name, false});
    }
  }
  ::closedir(handle);
  return true;
}

bool FileSystem::canList(const std::string& path) const {
  DIR* handle = ::opendir(resolve(path).c_str());
  if (!handle) return false;
  ::closedir(handle);
  return true;
}

FileSystem::OpenProbe FileSystem::probeOpen(const std::string& name) const {
  if (!isPossibleFileName(name)) return OpenProbe::BadName;
  struct stat st;
  if (statPath(resolve(name), st))
    return S_ISDIR(st.st_mode) ? OpenProbe::BadName : OpenProbe::Opened;
  // A name within NAME_MAX can still make the whole path too long, which counts as a bad name. A
  // file that does not exist gives OtherFailure.
  return errno == ENAMETOOLONG ? OpenProbe::BadName : OpenProbe::OtherFailure;
}

std::string FileSystem::driveLetters() const {
  return home_ == "/" ? "C" : "CH";
}

char FileSystem::currentDrive() const {
  // With the root as home every path would lie inside it, so that case is always C.
  return home_ != "/" && isInside(current_, home_) ? 'H' : 'C';
}

bool FileSystem::setDrive(char letter) {
  if (letter == 'C' || letter == 'c') {
    if (currentDrive() == 'C') return true;
    // The remembered directory may have been deleted since, then the root stands in. It must also
    // lie outside home, or currentDrive would go on answering H.
    current_ =
        isDirectory(lastOnC_) && !(home_ != "/" && isInside(lastOnC_, home_)) ? lastOnC_ : "/";
    return true;
  }
  if ((letter == 'H' || letter == 'h') && home_ != "/") {
    if (currentDrive() == 'H') return true;
    current_ = isDirectory(lastOnH_) ? lastOnH_ : home_;
    return true;
  }
  return false;
}

std::string FileSystem::driveRoot(char letter) const {
  // Letters other than H, and H when home is the root, give "/".
  return (letter == 'H' || letter == 'h') && home_ != "/" ? home_ : "/";
}

bool LineReader::open(const std::string& absolutePath) {
  close();
  // close leaves this flag alone, so a line left half read in the previous file must be forgotten
  // here.
  inLine_ = false;
  file_ = std::fopen(absolutePath.c_str(), "rb");
  return file_ != nullptr;
}

bool LineReader::readLine(std::string& line) {
  // No text reaches npos bytes, so the part is the whole line. The return value tells a blank line
  // from the end of the file, as both leave line empty.
  std::optional<LinePart> part = readLinePart(std::string::npos);
  line = part ? std::move(part->text) : std::string();
  return part.has_value();
}

// With most = 3, "abcdef" and a line end come as "abc", "def" and an empty part with lineEnds set:
// a part that is just full does not look ahead for the end.
std::optional<LinePart> LineReader::readLinePart(size_t most) {
  if (!file_) return std::nullopt;
  int c = std::getc(file_);
  // The end of the file ends a line whose earlier parts were read.
  if (c == EOF && !inLine_) return std::nullopt;
  LinePart part;
  part.lineEnds = true;
  for (; c != EOF; c = std::getc(file_)) {
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF is one line end; another byte after the CR belongs to the next line and is pushed
      // back.
      const int next = std::getc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      break;
    }
    part.text += static_cast<char>(c);
    if (part.text.size() == most) {
      part.lineEnds = false;
      break;
    }
  }
  // Tells the next call whether reaching the end of the file still has to close this line.
  inLine_ = !part.lineEnds;
  return part;
}

void LineReader::close() {
  // May be called repeatedly: open and the destructor both call it, whether or not a file is open.
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace pk
