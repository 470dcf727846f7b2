#include "base/text.h"
#include "ui/file_list.h"

#include <utility>

#include "ui/file_patterns.h"
#include "base/cp437.h"
#include "platform/machine.h"
#include "ui/menu_engine.h"

namespace pk {
namespace {

constexpr size_t kNameWidth = 8;
constexpr size_t kExtensionWidth = 3;
constexpr int kFormWidth = 12;

bool fitsEightDotThree(const std::string& name) {
  if (name.find(' ') != std::string::npos) return false;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return !name.empty() && name.size() <= kNameWidth;
  if (name.find('.', dot + 1) != std::string::npos) return false;
  return dot >= 1 && dot <= kNameWidth && name.size() - dot - 1 <= kExtensionWidth;
}

std::string shortened(const std::string& part, size_t width) {
  return part.size() <= width ? part : part.substr(0, width - 1) + "~";
}

// A name too long for 8.3, or with blanks or several dots: its last "." separates the
// extension, and each part too long keeps its first characters and a "~".
std::string shortenedForm(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return fitText(shortened(name, kNameWidth), kFormWidth);
  const std::string base = shortened(name.substr(0, dot), kNameWidth);
  const std::string extension = shortened(name.substr(dot + 1), kExtensionWidth);
  return fitText(fitText(base, kNameWidth) + "." + extension, kFormWidth);
}

bool comesAfter(const FileEntry& a, const FileEntry& b) {
  const int byText = a.text.compare(b.text);
  return byText > 0 || (byText == 0 && a.name.compare(b.name) > 0);
}

}  // namespace

std::string twelveCharacterForm(std::string_view realName, char kind) {
  std::string name = cp437(realName);
  if (kind == kFileEntry) name = lowerCase(name);
  if (!name.empty() && name[0] == '.') return fitText(name, kFormWidth);
  if (!fitsEightDotThree(name)) return shortenedForm(name);
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return fitText(name, kFormWidth);
  return fitText(fitText(name.substr(0, dot), kNameWidth) + name.substr(dot), kFormWidth);
}

std::string displayForm(const FileEntry& entry) {
  std::string shown =
      fitText(std::string_view(entry.text).substr(entry.text.empty() ? 0 : 1), kFormWidth);
  shown[kNameWidth] = ' ';
  return shown;
}

FileEntry driveEntry(char letter) {
  const std::string name = std::string("-") + letter + "-";
  return {kDriveEntry + fitText(name, kFormWidth), name};
}

FileEntry directoryEntry(std::string_view realName) {
  return {kDirectoryEntry + twelveCharacterForm(realName, kDirectoryEntry), std::string(realName)};
}

FileEntry fileEntry(std::string_view realName) {
  return {kFileEntry + twelveCharacterForm(realName, kFileEntry), std::string(realName)};
}

void sortEntries(std::vector<FileEntry>& entries) {
  const int count = static_cast<int>(entries.size());
  // 1-based positions as the grid counts them.
  const auto at = [&](int i) -> FileEntry& { return entries[static_cast<size_t>(i - 1)]; };
  for (int gap = count / 2; gap > 0; gap /= 2) {
    int limit = count - gap;
    int last = 0;
    do {
      last = 0;
      for (int i = 1; i <= limit; ++i) {
        if (comesAfter(at(i), at(i + gap))) {
          std::swap(at(i), at(i + gap));
          last = i;
        }
      }
      limit = last - gap;
    } while (last != 0);
  }
}

int collectEntries(Machine& machine, const FileDialogState& state, FileList& list,
                   const std::string& pattern) {
  list.entries.clear();
  for (const char letter : state.driveLetters) list.entries.push_back(driveEntry(letter));
  FileSystem& files = machine.fileSystem();
  std::vector<DirectoryEntry> found;
  files.listDirectory(files.currentDirectory(), found);
  for (const DirectoryEntry& e : found) {
    if (e.directory) list.entries.push_back(directoryEntry(e.name));
  }
  if (state.writeMode == 0) {
    const std::string parsed = parsePattern(pattern);
    for (const DirectoryEntry& e : found) {
      if (!e.directory && matchesPattern(parsed, e.name)) list.entries.push_back(fileEntry(e.name));
    }
  }
  sortEntries(list.entries);
  return static_cast<int>(list.entries.size());
}

}  // namespace pk
