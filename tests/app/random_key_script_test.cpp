// The whole program under random key scripts: a few hundred from a fixed seed (more with
// POLARISKOP_RANDOM_SCRIPTS, another seed with POLARISKOP_RANDOM_SEED), each started in a
// fresh directory that holds a stored run and a few files. No script may crash the program,
// hang it, trip a sanitizer, leave a saved rectangle on the stack at a main-menu repaint or
// write anywhere but below its directory and where it walked with the file selector.
//
// The scripts walk wherever the selector lets them, drive C (the root) included, and the
// program writes there; so they run in a child process whose root is a scratch tree.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/key_script.h"
#include "app/program.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_file.h"
#include "core/ray_run.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/watched_child.h"

// Lets a sanitizer read what it needs from /proc before the root changes (when there is one).
extern "C" void __sanitizer_sandbox_on_notify(void* arguments) __attribute__((weak));

namespace pk {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultSeed = 20240614;
constexpr int kDefaultScripts = 500;
constexpr unsigned kSecondsPerScript = 30;  // real time: far beyond any script's need
const char* const kStart = "/home/lauf";

uint64_t environmentNumber(const char* name, uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : otherwise;
}

// splitmix64: the same scripts from the same seed on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  template <size_t N>
  const char* pick(const char* const (&choices)[N]) {
    return choices[below(static_cast<int>(N))];
  }

 private:
  uint64_t state_;
};

// One line of a script, weighted to what the program asks for: the menus by Alt and their
// letters, Enter and Escape, numbers and answers, the cursor and function keys of the file
// selector and the viewer, and the waits of the timed boxes.
std::string randomLine(Random& random) {
  static const char* const kMenus[] = {"d", "b", "a", "r", "i"};
  static const char* const kLetters[] = {"n", "l", "s", "f", "v", "e", "k", "d",
                                         "i", "g", "m", "t", "j", "n", "J", "N"};
  static const char* const kNumbers[] = {"1", "2",  "5",   "9",    "10",  "16",  "64",  "128",
                                         "0", "-1", "3.5", "2,5",  "1e9", "20",  "400", "1024",
                                         "4", "8",  "99",  "0.05", "360", "5.1", "-2",  "12"};
  static const char* const kWords[] = {"abc", "test", "mein", "x",   "u",  "e", "r",
                                       "i",   "k",    "p",    "*.*", "a*", "z", "liste"};
  static const char* const kCursor[] = {"up",   "down", "left", "right",
                                        "home", "end",  "pgup", "pgdn"};
  static const char* const kFunction[] = {"f1", "f2", "f3", "f10"};
  static const char* const kOther[] = {"backspace", "tab", "del", "ins"};
  static const char* const kWaits[] = {"1", "3", "6", "11"};
  struct Weight {
    int weight;
    int kind;
  };
  static const Weight kWeights[] = {{4, 0}, {1, 1}, {10, 2}, {18, 3}, {5, 4},  {16, 5},
                                    {2, 6}, {6, 7}, {14, 8}, {4, 9},  {3, 10}, {4, 11}};
  int total = 0;
  for (const Weight& w : kWeights) total += w.weight;
  int roll = random.below(total);
  int kind = 0;
  for (const Weight& w : kWeights) {
    if (roll < w.weight) {
      kind = w.kind;
      break;
    }
    roll -= w.weight;
  }
  switch (kind) {
    case 0:
      return std::string("alt+") + random.pick(kMenus);
    case 1:
      return "alt";
    case 2:
      return std::string("type ") + random.pick(kLetters);
    case 3:
      return "key enter";
    case 4:
      return "key esc";
    case 5:
      return std::string("type ") + random.pick(kNumbers);
    case 6:
      return "type ,";
    case 7:
      return std::string("type ") + random.pick(kWords);
    case 8:
      return std::string("key ") + random.pick(kCursor);
    case 9:
      return std::string("key ") + random.pick(kFunction);
    case 10:
      return std::string("key ") + random.pick(kOther);
    default:
      return std::string("wait ") + random.pick(kWaits);
  }
}

// A menu entry by Alt, the menu's letter and the entry's, mostly one that does not end the
// program, so that a script goes on into the next entry more often than not.
std::string menuEntry(Random& random) {
  static const char* const kEntries[] = {
      "d\ntype n", "d\ntype l", "d\ntype s", "d\ntype f", "d\ntype f", "d\ntype v", "b\ntype n",
      "b\ntype k", "b\ntype v", "b\ntype d", "a\ntype s", "a\ntype s", "a\ntype i", "a\ntype g",
      "a\ntype m", "a\ntype t", "r\ntype k", "r\ntype m", "r\ntype g", "i\ntype i", "d\ntype e"};
  return std::string("alt+") + random.pick(kEntries) + "\n";
}

// Entries of the menus, each followed by random keys that answer (or do not answer) it.
std::string randomScript(uint64_t seed, int index) {
  Random random(seed * 1000003 + static_cast<uint64_t>(index));
  const int lines = 20 + random.below(140);
  std::string script;
  for (int k = 0; k < lines;) {
    script += menuEntry(random);
    k += 2;
    for (int answers = 1 + random.below(30); answers > 0; --answers, ++k) {
      script += randomLine(random) + "\n";
    }
  }
  return script;
}

// The start directory's content: a stored run of the fixed data, an optics data file, one
// that is none, a text file and an empty subdirectory.
std::map<std::string, std::string> startFiles(const std::string& scratch) {
  const std::string dir = scratch + "/vorlage";
  fs::create_directories(dir);
  {
    DataFields fields(dir);
    const OpticsDataSet optics = fixedData();
    const BundleGrid grid = makeBundleGrid(2, 2, 16);
    RunOptions options;
    options.reflectingSurface = 9;
    options.dimensioning = Dimensioning::Resize;
    RunState run;
    run.dataDirectory = dir;
    RunObserver quiet;
    createRunFields(fields, grid, run);
    computeRun(fields, RunSetup{optics, grid, options}, run, quiet);
    writeOpticsFile(fields, dir + "/fest.opt", optics);
    fields.files().closeAll();
  }
  std::ofstream(dir + "/kaputt.opt") << "keine Optikdaten";
  std::ofstream out(dir + "/notiz.txt");
  for (int line = 1; line <= 40; ++line) out << "Zeile " << line << " der Notiz\n";
  out.close();
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = test::fileBytes(entry.path().string());
  }
  return files;
}

// Makes root the root of this process; empty, or why it cannot.
std::string confineTo(const std::string& root) {
  if (::geteuid() != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER) != 0) return "neither root nor a user namespace";
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  if (__sanitizer_sandbox_on_notify != nullptr) __sanitizer_sandbox_on_notify(nullptr);
  if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0) return "chroot failed";
  return {};
}

struct Entry {
  bool directory = false;
  int64_t size = 0;
  int64_t modified = 0;  // nanoseconds
  bool operator!=(const Entry& o) const {
    return directory != o.directory || size != o.size || modified != o.modified;
  }
};

// Every entry of the tree but the hidden ones (this test's own files).
std::map<std::string, Entry> snapshot() {
  std::map<std::string, Entry> entries;
  std::error_code error;
  for (fs::recursive_directory_iterator
           it("/", fs::directory_options::skip_permission_denied, error),
       end;
       it != end; it.increment(error)) {
    if (error) break;
    const std::string path = it->path().string();
    if (it->path().filename().string()[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    entries[path] =
        Entry{S_ISDIR(st.st_mode), static_cast<int64_t>(st.st_size),
              static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  return entries;
}

bool isBelow(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

std::string parentOf(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "/" : parent;
}

// What one script did wrong; empty when nothing.
std::string runOne(const std::string& script, const std::map<std::string, std::string>& files) {
  fs::remove_all(kStart);
  fs::create_directories(std::string(kStart) + "/unter");
  for (const auto& [name, bytes] : files) {
    std::ofstream(std::string(kStart) + "/" + name, std::ios::binary) << bytes;
  }
  const std::map<std::string, Entry> before = snapshot();
  std::set<std::string> walked;
  ReplayOptions options;
  options.directory = kStart;
  options.printerFile = std::string(kStart) + "/drucker.prn";
  auto session = runScript(script, options, [&](Machine& machine, ProgramState& state) {
    static_cast<HeadlessBackend&>(machine.backend()).setPollWatch([&] {
      walked.insert(machine.fileSystem().currentDirectory());
    });
    runProgram(machine, state);
  });
  const ReplayResult& result = session->result;
  if (!result.programEnded) return "the program did not end: " + result.message;
  if (result.status != 0 && result.message.find("keys are left unread") == std::string::npos) {
    return "the script failed: " + result.message;
  }
  if (session->state.menu.unbalancedRepaints != 0) {
    return std::to_string(session->state.menu.unbalancedRepaints) +
           " main-menu repaints found a saved rectangle left on the stack";
  }
  const auto allowed = [&](const std::string& dir) {
    return isBelow(dir, kStart) || walked.count(dir) != 0;
  };
  const std::map<std::string, Entry> after = snapshot();
  std::string wrong;
  const auto check = [&](const std::string& path, const Entry* old, const Entry* now) {
    // A directory that stays one changed its entries; anything else changed itself.
    const bool stillDirectory = old && now && old->directory && now->directory;
    if (!allowed(stillDirectory ? path : parentOf(path))) wrong += " " + path;
  };
  for (const auto& [path, entry] : after) {
    const auto old = before.find(path);
    if (old == before.end()) {
      check(path, nullptr, &entry);
    } else if (old->second != entry) {
      check(path, &old->second, &entry);
    }
  }
  for (const auto& [path, entry] : before) {
    if (after.count(path) == 0) check(path, &entry, nullptr);
  }
  if (!wrong.empty()) return "written outside its directory and the walked ones:" + wrong;
  return {};
}

TEST(RandomKeyScripts, NeitherCrashNorHangNorStrayWrites) {
  const uint64_t seed = environmentNumber("POLARISKOP_RANDOM_SEED", kDefaultSeed);
  const int count =
      static_cast<int>(environmentNumber("POLARISKOP_RANDOM_SCRIPTS", kDefaultScripts));
  test::ScratchDirectory scratch{"random-scripts"};
  const std::string root = scratch.file("wurzel");
  fs::create_directories(root + "/home");
  const std::map<std::string, std::string> files = startFiles(scratch.path());
  test::WatchedCases cases;
  cases.count = count;
  cases.secondsPerCase = kSecondsPerScript;
  cases.reportDirectory = root;
  cases.reportDirectoryInChild = "/";
  cases.prepare = [&] {
    const std::string why = confineTo(root);
    if (!why.empty()) return "cannot confine the scripts to a scratch tree: " + why;
    ::setenv("HOME", "/home", 1);
    return std::string();
  };
  cases.run = [&](int index) { return runOne(randomScript(seed, index), files); };
  cases.describe = [&](int index) {
    return "script " + std::to_string(index) + " of seed " + std::to_string(seed) + ":\n" +
           randomScript(seed, index);
  };
  test::runWatchedCases(cases);
  std::cout << count << " random key scripts of seed " << seed << "\n";
}

}  // namespace
}  // namespace pk
