/*
 * Turns the text of a key script into actions, runs a program body against them on a machine with
 * a headless back end, and gathers the outcome. parseKeyScript() hands each line to parseLine(),
 * whose helpers throw LineError for bad input; it is caught there and becomes an error text with
 * the line number. Constructing a ScriptRun parses and loads the script, and runBody() does
 * nothing if that left a status other than 0. After the body, runBody() lets the back end check
 * the rest of the script unless it has failed already, and copies the verdict into the result.
 */
#include "platform/headless/script_run.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/cp437.h"
#include "platform/program_exit.h"

namespace pk {
namespace {

using Kind = ScriptAction::Kind;

// The length is kept because extended keys start with a zero byte, at which a plain C string would
// end: "up" is the two bytes 00 48.
struct NamedKey {
  const char* name;
  const char* key;
  size_t length;
};

// The extended keys carry code 0 and the PC scan code.
constexpr NamedKey kNamedKeys[] = {
    {"enter", "\r", 1},    {"esc", "\x1B", 1},    {"backspace", "\b", 1}, {"tab", "\t", 1},
    {"up", "\0\x48", 2},   {"down", "\0\x50", 2}, {"left", "\0\x4B", 2},  {"right", "\0\x4D", 2},
    {"home", "\0\x47", 2}, {"end", "\0\x4F", 2},  {"pgup", "\0\x49", 2},  {"pgdn", "\0\x51", 2},
    {"ins", "\0\x52", 2},  {"del", "\0\x53", 2},  {"f1", "\0\x3B", 2},    {"f2", "\0\x3C", 2},
    {"f3", "\0\x3D", 2},   {"f4", "\0\x3E", 2},   {"f5", "\0\x3F", 2},    {"f6", "\0\x40", 2},
    {"f7", "\0\x41", 2},   {"f8", "\0\x42", 2},   {"f9", "\0\x43", 2},    {"f10", "\0\x44", 2},
    {"f11", "\0\x85", 2},  {"f12", "\0\x86", 2},
};

// Alt with a letter or a digit: the PC keyboard's scan codes, A to Z and 0 to 9.
constexpr unsigned char kAltLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                              0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                              0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr unsigned char kAltDigitScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B,
                                             0x7C, 0x7D, 0x7E, 0x7F, 0x80};

// Carries no line number, as the helpers that throw it do not know it; parseKeyScript() adds it.
class LineError {
 public:
  explicit LineError(std::string what) : what_(std::move(what)) {}
  const std::string& what() const { return what_; }

 private:
  std::string what_;
};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Script text is UTF-8; the machine sees code page 437.
std::string toCp437(std::string_view utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t ch = decodeUtf8(utf8, pos);
    const int code = unicodeToCp437(ch);
    if (code < 0) {
      std::string shown;
      appendUtf8(shown, ch);
      throw LineError("\"" + shown + "\" has no code page 437 character");
    }
    out += static_cast<char>(code);
  }
  return out;
}

std::string namedKey(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "printscreen") return std::string{'\0', kPrintScreenScan};
  for (const NamedKey& k : kNamedKeys) {
    if (lower == k.name) return std::string(k.key, k.length);
  }
  throw LineError("unknown key name '" + name + "'");
}

std::string altKey(const std::string& x) {
  if (x.size() == 1) {
    // Upper case is taken first, so alt+a and alt+A both pick entry 0 of the letter table and give
    // the bytes 00 1E.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(x[0])));
    if (c >= 'A' && c <= 'Z') return std::string{'\0', static_cast<char>(kAltLetterScan[c - 'A'])};
    if (c >= '0' && c <= '9') return std::string{'\0', static_cast<char>(kAltDigitScan[c - '0'])};
  }
  throw LineError("alt+ takes one letter or digit, not '" + x + "'");
}

int64_t secondsToTicks(const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // strtod() leaves end at the first character it did not use, so "2x" is refused; on empty text
  // end is already at the terminator, hence the separate test. isfinite() stops nan, which would
  // pass both comparisons. The upper limit gives at most 1e12 ticks, well inside int64_t.
  if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9) {
    throw LineError("wait takes a number of seconds, not '" + text + "'");
  }
  return static_cast<int64_t>(std::nearbyint(seconds * HeadlessBackend::kTicksPerSecond));
}

int64_t timeOfDayToTicks(const std::string& text) {
  const auto twoDigits = [&](size_t at, int limit) {
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9' || (a - '0') * 10 + (b - '0') >= limit) {
      throw LineError("clock takes HH:MM:SS, not '" + text + "'");
    }
    return (a - '0') * 10 + (b - '0');
  };
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
    throw LineError("clock takes HH:MM:SS, not '" + text + "'");
  }
  // For 23:59:58: 82800 + 3540 + 58 = 86398 seconds, so 86,398,000 ticks. The length was checked
  // above, so reading two characters at 0, 3 and 6 stays inside the text.
  const int64_t seconds = twoDigits(0, 24) * 3600 + twoDigits(3, 60) * 60 + twoDigits(6, 60);
  return seconds * HeadlessBackend::kTicksPerSecond;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    const size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos])) ++pos;
    // Blanks at the end of the text leave pos at start, and no empty word is added.
    if (pos > start) out.push_back(text.substr(start, pos - start));
  }
  return out;
}

void requireNoArgument(const std::string& command, const std::string& argument) {
  if (!trimmed(argument).empty()) throw LineError(command + " takes nothing after it");
}

std::string requireArgument(const std::string& command, const std::string& argument) {
  // Blanks count as an argument here: "type" followed by two blanks types one space, since the
  // first only separates. The caller trims first where blanks should not count.
  if (argument.empty()) throw LineError(command + " needs something after it");
  return argument;
}

// One script line (without its line end) as an action; false for blank lines and comments.
bool parseLine(const std::string& raw, ScriptAction& action) {
  size_t start = 0;
  while (start < raw.size() && isBlank(raw[start])) ++start;
  // A # opens a comment only as the first character that is not blank; "type #1" types it.
  if (start == raw.size() || raw[start] == '#') return false;
  const size_t blank = raw.find_first_of(" \t", start);
  const std::string command =
      raw.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
  // The text of type and expect is taken as written after the one separating blank.
  const std::string argument = blank == std::string::npos ? std::string() : raw.substr(blank + 1);

  if (command == "type") {
    action.kind = Kind::Type;
    action.text = toCp437(requireArgument(command, argument));
  } else if (command == "key") {
    action.kind = Kind::Keys;
    for (const std::string& name : words(argument)) action.keys.push_back(namedKey(name));
    if (action.keys.empty()) throw LineError("key needs at least one key name");
  } else if (command == "alt") {
    requireNoArgument(command, argument);
    action.kind = Kind::AltTap;
  } else if (command.rfind("alt+", 0) == 0) {
    requireNoArgument(command, argument);
    action.kind = Kind::AltKey;
    action.keys.push_back(altKey(command.substr(4)));
  } else if (command == "altdown") {
    requireNoArgument(command, argument);
    action.kind = Kind::AltDown;
  } else if (command == "altup") {
    requireNoArgument(command, argument);
    action.kind = Kind::AltUp;
  } else if (command == "wait") {
    action.kind = Kind::Wait;
    action.ticks = secondsToTicks(trimmed(argument));
  } else if (command == "expect") {
    action.kind = Kind::Expect;
    action.text = toCp437(requireArgument(command, argument));
  } else if (command == "screen" || command == "png") {
    action.kind = command == "screen" ? Kind::Screen : Kind::Png;
    action.text = requireArgument(command, trimmed(argument));
  } else if (command == "expect-exit") {
    requireNoArgument(command, argument);
    action.kind = Kind::ExpectExit;
  } else if (command == "clock") {
    action.kind = Kind::Clock;
    action.ticks = timeOfDayToTicks(trimmed(argument));
  } else {
    throw LineError("unknown command '" + command + "'");
  }
  return true;
}

std::string startDirectoryOf(const ReplayOptions& options) {
  namespace fs = std::filesystem;
  const fs::path start =
      options.directory.empty() ? fs::current_path() : fs::absolute(options.directory);
  // Trailing slashes go, so that names can be joined with one, but the root keeps its own:
  // "/data/run/" becomes "/data/run", and "/" stays.
  std::string path = start.lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string printerFileOf(const ReplayOptions& options) {
  if (!options.printerFile.empty()) {
    // A relative printer file is resolved against the process's working directory, not against
    // options.directory.
    return std::filesystem::absolute(options.printerFile).lexically_normal().string();
  }
  return startDirectoryOf(options) + "/drucker.prn";
}

}  // namespace

// On an error, actions still holds the lines parsed before the bad one, so callers have to go by
// the return value.
bool parseKeyScript(const std::string& script, std::vector<ScriptAction>& actions,
                    std::string& error) {
  actions.clear();
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < script.size()) {
    ++lineNumber;
    size_t end = script.find('\n', pos);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Without a final line end this is one past the size, which ends the loop; with one, no empty
    // extra line follows.
    pos = end + 1;
    ScriptAction action;
    action.line = lineNumber;
    try {
      if (parseLine(line, action)) actions.push_back(std::move(action));
    } catch (const LineError& e) {
      error = "line " + std::to_string(lineNumber) + ": " + e.what();
      return false;
    }
  }
  return true;
}

// The order of the members matters: machine takes a reference to backend and snapshots refers to
// its map, so backend has to exist first. With no directory given, the back end gets an empty
// output directory and relative dump names write no files, while the machine and the PrintScreen
// pictures still use the working directory.
ScriptRun::ScriptRun(const std::string& script, const ReplayOptions& options)
    : backend(options.directory.empty() ? std::string() : startDirectoryOf(options)),
      machine(backend, startDirectoryOf(options), printerFileOf(options)),
      snapshots(backend.snapshots()) {
  backend.setPictureDirectory(startDirectoryOf(options));
  std::vector<ScriptAction> actions;
  std::string error;
  if (!parseKeyScript(script, actions, error)) {
    result.status = 1;
    result.message = error;
    return;
  }
  backend.load(std::move(actions));
}

void runBody(ScriptRun& run, const MachineBody& body) {
  if (run.result.status != 0) return;
  int exitStatus = 0;
  try {
    body(run.machine);
  } catch (const ProgramExit& exit) {
    // The program is over: by its own exit, or ended by the script's run-out or failure.
    // Its files are written out as on every way out, so tests read what is on disk.
    run.machine.files().closeAll();
    exitStatus = exit.status;
  }
  HeadlessBackend& backend = run.backend;
  ReplayResult& result = run.result;
  // A script failure also arrives as ProgramExit, so failed() is what tells it from the program's
  // own end. In that case programEnded stays false and the rest of the script is not looked at.
  if (!backend.failed()) {
    result.programEnded = true;
    result.exitStatus = exitStatus;
    result.scriptRanOut = backend.scriptRanOut();
    backend.finishAfterProgramEnd();
  }
  // Asked again, because finishAfterProgramEnd() can fail the script as well; programEnded then
  // stays true beside status 1.
  if (backend.failed()) {
    result.status = 1;
    result.message = backend.failure();
  }
}

std::unique_ptr<ScriptRun> runOnHeadlessMachine(const std::string& script,
                                                const ReplayOptions& options,
                                                const MachineBody& body) {
  // Built in place on the heap: machine and snapshots refer to backend inside the same object, so
  // a run must not be moved to another address.
  auto run = std::make_unique<ScriptRun>(script, options);
  runBody(*run, body);
  return run;
}

}  // namespace pk
