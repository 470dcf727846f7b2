#include "ui/file_list.h"

#include <map>
#include <set>
#include <utility>

#include "base/cp437.h"
#include "base/text.h"
#include "platform/machine.h"
#include "ui/file_patterns.h"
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

// The name as the grid spells it: code page 437, files in lower case.
std::string gridSpelling(std::string_view realName, char kind) {
  const std::string name = cp437(realName);
  return kind == kFileEntry ? lowerCase(name) : name;
}

bool isShortened(const FileEntry& entry) {
  if (entry.kind() != kFileEntry && entry.kind() != kDirectoryEntry) return false;
  const std::string name = gridSpelling(entry.name, entry.kind());
  return !name.empty() && name[0] != '.' && !fitsEightDotThree(name);
}

std::string withoutCharacters(std::string_view text, std::string_view unwanted) {
  std::string kept;
  for (const char c : text) {
    if (unwanted.find(c) == std::string_view::npos) kept += c;
  }
  return kept;
}

// A shortened name with its number, as short names conventionally carry one: the name part
// without blanks and dots, cut to leave room for "~" and the number, and the first three
// characters of the extension ("messung_01.opt" with 1: "messun~1.opt").
std::string numberedForm(std::string_view realName, char kind, int number) {
  const std::string name = gridSpelling(realName, kind);
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot != 0;
  const std::string tail = "~" + std::to_string(number);
  const std::string base = withoutCharacters(hasExtension ? name.substr(0, dot) : name, " .");
  const std::string shortBase = base.substr(0, kNameWidth - tail.size()) + tail;
  if (!hasExtension) return fitText(shortBase, kFormWidth);
  const std::string extension = withoutCharacters(name.substr(dot + 1), " ");
  return fitText(fitText(shortBase, kNameWidth) + "." + extension.substr(0, kExtensionWidth),
                 kFormWidth);
}

// Every shortened name of the list gets, in list order, the lowest number that makes its
// text unlike that of any other entry, so no two entries look alike.
void numberShortenedNames(std::vector<FileEntry>& entries) {
  std::set<std::string> taken;
  for (const FileEntry& entry : entries) {
    if (!isShortened(entry)) taken.insert(entry.text);
  }
  std::map<std::string, int> nextNumber;  // by the form without a number
  for (FileEntry& entry : entries) {
    if (!isShortened(entry)) continue;
    int& number = nextNumber.try_emplace(entry.text, 1).first->second;
    std::string text;
    do {
      text = entry.kind() + numberedForm(entry.name, entry.kind(), number++);
    } while (!taken.insert(text).second);
    entry.text = text;
  }
}

bool comesAfter(const FileEntry& a, const FileEntry& b) {
  const int byText = a.text.compare(b.text);
  return byText > 0 || (byText == 0 && a.name.compare(b.name) > 0);
}

}  // namespace

std::string twelveCharacterForm(std::string_view realName, char kind) {
  const std::string name = gridSpelling(realName, kind);
  if (!name.empty() && name[0] == '.') return fitText(name, kFormWidth);
  if (!fitsEightDotThree(name)) return shortenedForm(name);
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return fitText(name, kFormWidth);
  return fitText(fitText(name.substr(0, dot), kNameWidth) + name.substr(dot), kFormWidth);
}

bool showsRealName(const FileEntry& entry) {
  return stripBlanks(std::string_view(entry.text).substr(entry.text.empty() ? 0 : 1)) ==
         cp437(entry.name);
}

std::string realNameWithin(std::string_view realName, int width) {
  const std::string name = cp437(realName);
  if (static_cast<int>(name.size()) <= width) return name;
  const size_t head = static_cast<size_t>(width - 1) / 2;
  const size_t tail = static_cast<size_t>(width - 1) - head;
  return name.substr(0, head) + "~" + name.substr(name.size() - tail);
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
  // Numbered in the order of the plain forms, then sorted by what the cells show.
  sortEntries(list.entries);
  numberShortenedNames(list.entries);
  sortEntries(list.entries);
  return static_cast<int>(list.entries.size());
}

}  // namespace pk
