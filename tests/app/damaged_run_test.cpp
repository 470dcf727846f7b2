// A stored run damaged in many ways, through every reader of stored runs: the intensity
// image, both phase images, the averaging, the printout and polariskop-cli image. Each
// shows its picture, the damaged-directory message or the missing-fields screen, as the
// damage calls for; none hangs, crashes or changes a file it did not mean to write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/key_script.h"
#include "app/program.h"
#include "base/cp437.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/phase_raster.h"
#include "core/raster.h"
#include "core/ray_run.h"
#include "core/run_parameters.h"
#include "platform/program_exit.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/watched_child.h"

namespace pk {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// paramet.dat of the run below (N = 2 rings): its elements.
constexpr int32_t kRingsElement = 2, kRaysElement = 6, kHalfEdgeElement = 8, kRasterSizeElement = 9;

// A run of the fixed data (radius 2, 2 rings, 16 outer points: 33 rays, the receiver kept at
// 120 mm) with the phase raster built from it: all seven fields of a stored run.
void writeGoodRun(const std::string& dir) {
  DataFields fields(dir);
  const OpticsDataSet optics = fixedData();
  const BundleGrid grid = makeBundleGrid(2, 2, 16);
  RunOptions options;
  options.reflectingSurface = 9;
  options.dimensioning = Dimensioning::Keep;
  RunState run;
  run.dataDirectory = dir;
  RunObserver quiet;
  createRunFields(fields, grid, run);
  computeRun(fields, RunSetup{optics, grid, options}, run, quiet);
  buildPhaseRaster(fields, run, readPhaseRasterSource(fields, run, grid.ringCount), kRasterSize);
  fields.files().closeAll();
}

void putBytes(const std::string& path, int64_t offset, const void* bytes, size_t count) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

// Element e (from 1) of a field of 4-byte elements, least significant byte first.
template <typename T>
void setElement(const std::string& path, int64_t element, T value) {
  static_assert(sizeof(T) == 4);
  unsigned char bytes[4];
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  for (int b = 0; b < 4; ++b) bytes[b] = static_cast<unsigned char>(bits >> (8 * b));
  putBytes(path, 4 * (element - 1), bytes, 4);
}

struct Damage {
  const char* what;
  std::function<void(const std::string& dir)> apply;
  // What the readers of the intensity raster show (intensity image, averaging, printout)
  // and what the phase images show: Picture, Damaged directory, Missing fields.
  char rasterReaders;
  char phaseReaders;
};

std::function<void(const std::string&)> cut(const std::string& name, int64_t bytes) {
  return [=](const std::string& dir) { fs::resize_file(dir + "/" + name, bytes); };
}
std::function<void(const std::string&)> parametSays(int32_t element, int32_t value) {
  return [=](const std::string& dir) { setElement(dir + "/paramet.dat", element, value); };
}
std::function<void(const std::string&)> without(std::vector<std::string> names) {
  return [=](const std::string& dir) {
    for (const std::string& name : names) fs::remove(dir + "/" + name);
  };
}
std::function<void(const std::string&)> both(std::function<void(const std::string&)> first,
                                             std::function<void(const std::string&)> second) {
  return [=](const std::string& dir) {
    first(dir);
    second(dir);
  };
}
std::function<void(const std::string&)> cells(const std::string& name, std::vector<float> values) {
  return [=](const std::string& dir) {
    // Scattered over the raster, the centre cell (51, 51) = record 101 * 51 + 51 among them.
    int64_t record = 101 * 51 + 51;
    for (const float value : values) {
      setElement(dir + "/" + name, record, value);
      record = (record * 7 + 13) % (101 * 101) + 1;
    }
  };
}
std::function<void(const std::string&)> appended(const std::string& name, size_t bytes) {
  return [=](const std::string& dir) {
    std::ofstream(dir + "/" + name, std::ios::app | std::ios::binary) << std::string(bytes, '\x7F');
  };
}

const std::vector<Damage>& damages() {
  const auto noPhaseRaster = without({"phraster.dat"});
  static const std::vector<Damage> table = {
      {"nothing", [](const std::string&) {}, 'P', 'P'},
      // Files cut short: paramet.dat holds 11 elements and two bytes.
      {"paramet.dat empty", cut("paramet.dat", 0), 'D', 'D'},
      {"paramet.dat of 10 elements", cut("paramet.dat", 40), 'D', 'D'},
      {"paramet.dat of 11 elements without the two bytes", cut("paramet.dat", 44), 'P', 'P'},
      {"paramet.dat a byte short of 11 elements", cut("paramet.dat", 43), 'D', 'D'},
      {"raster.dat empty", cut("raster.dat", 0), 'P', 'P'},
      {"raster.dat half", cut("raster.dat", 20402), 'P', 'P'},
      {"phraster.dat empty", cut("phraster.dat", 0), 'P', 'P'},
      {"phraster.dat half", cut("phraster.dat", 20402), 'P', 'P'},
      {"xkoord_.dat empty beside phraster.dat", cut("xkoord_.dat", 0), 'P', 'P'},
      {"inull__.dat empty", cut("inull__.dat", 0), 'P', 'P'},
      {"no phraster.dat: built from the rays", noPhaseRaster, 'P', 'P'},
      {"no phraster.dat, xkoord_.dat half", both(noPhaseRaster, cut("xkoord_.dat", 66)), 'P', 'D'},
      {"no phraster.dat, ykoord_.dat a byte short", both(noPhaseRaster, cut("ykoord_.dat", 131)),
       'P', 'D'},
      {"no phraster.dat, delta__.dat empty", both(noPhaseRaster, cut("delta__.dat", 0)), 'P', 'D'},
      // Files longer than their content.
      {"raster.dat with more bytes", appended("raster.dat", 5000), 'P', 'P'},
      {"paramet.dat with more bytes", appended("paramet.dat", 7), 'P', 'P'},
      {"no phraster.dat, xkoord_.dat longer", both(noPhaseRaster, appended("xkoord_.dat", 999)),
       'P', 'P'},
      // Counts no run writes.
      {"ring count 0", parametSays(kRingsElement, 0), 'D', 'D'},
      {"ring count -1", parametSays(kRingsElement, -1), 'D', 'D'},
      {"ring count 32768", parametSays(kRingsElement, 32768), 'D', 'D'},
      {"ring count 2^31 - 1", parametSays(kRingsElement, kMost), 'D', 'D'},
      {"ring count 3, paramet.dat too short for it", parametSays(kRingsElement, 3), 'D', 'D'},
      // With one ring the raster size is read from the half edge, 120.
      {"ring count 1", parametSays(kRingsElement, 1), 'P', 'P'},
      {"2^30 rays beside phraster.dat", parametSays(kRaysElement, 1 << 30), 'P', 'P'},
      {"no phraster.dat, 2^30 rays", both(noPhaseRaster, parametSays(kRaysElement, 1 << 30)), 'P',
       'D'},
      {"no phraster.dat, 2^31 - 1 rays", both(noPhaseRaster, parametSays(kRaysElement, kMost)), 'P',
       'D'},
      {"no phraster.dat, no ray", both(noPhaseRaster, parametSays(kRaysElement, 0)), 'P', 'D'},
      {"no phraster.dat, -1 rays", both(noPhaseRaster, parametSays(kRaysElement, -1)), 'P', 'D'},
      {"raster size 0", parametSays(kRasterSizeElement, 0), 'D', 'D'},
      {"raster size 1", parametSays(kRasterSizeElement, 1), 'D', 'D'},
      {"raster size 140", parametSays(kRasterSizeElement, 140), 'D', 'D'},
      {"raster size -5", parametSays(kRasterSizeElement, -5), 'D', 'D'},
      {"raster size 2^31 - 1", parametSays(kRasterSizeElement, kMost), 'D', 'D'},
      {"raster size 139 for a raster of 101", parametSays(kRasterSizeElement, 139), 'P', 'P'},
      {"raster size 2 for a raster of 101", parametSays(kRasterSizeElement, 2), 'P', 'P'},
      {"no phraster.dat, half edge 0", both(noPhaseRaster, parametSays(kHalfEdgeElement, 0)), 'P',
       'P'},
      {"no phraster.dat, half edge -120", both(noPhaseRaster, parametSays(kHalfEdgeElement, -120)),
       'P', 'P'},
      {"no phraster.dat, half edge 2^31 - 1",
       both(noPhaseRaster, parametSays(kHalfEdgeElement, kMost)), 'P', 'P'},
      {"absurd radius, outer count, points, mirror and system number",
       [](const std::string& dir) {
         for (const auto& [element, value] : std::vector<std::pair<int32_t, int32_t>>{
                  {1, kMost}, {3, -1}, {4, -32768}, {5, kMost}, {7, -32768}, {10, -1}}) {
           setElement(dir + "/paramet.dat", element, value);
         }
       },
       'P', 'P'},
      // Values that are no numbers or infinite.
      {"raster.dat with NaN and infinities", cells("raster.dat", {kNan, kInf, -kInf, kNan, 1e38f}),
       'P', 'P'},
      {"raster.dat all infinite",
       [](const std::string& dir) {
         for (int64_t record = 1; record <= 101 * 101 + 101; ++record) {
           setElement(dir + "/raster.dat", record, kInf);
         }
       },
       'P', 'P'},
      {"phraster.dat with NaN and infinities",
       cells("phraster.dat", {kNan, kInf, -kInf, -kNan, 3e38f}), 'P', 'P'},
      {"no phraster.dat, landings that are NaN or infinite",
       both(noPhaseRaster,
            [](const std::string& dir) {
              for (int64_t ray = 1; ray <= 33; ++ray) {
                setElement(dir + "/" + (ray % 2 ? "xkoord_.dat" : "ykoord_.dat"), ray,
                           ray % 3 ? kNan : (ray % 5 ? kInf : -kInf));
              }
            }),
       'P', 'P'},
      {"no phraster.dat, phases that are NaN or infinite",
       both(noPhaseRaster,
            [](const std::string& dir) {
              for (int64_t ray = 1; ray <= 33; ++ray) {
                setElement(dir + "/delta__.dat", ray, ray % 2 ? kNan : kInf);
              }
            }),
       'P', 'P'},
      // Missing fields, and directories of their names.
      {"no paramet.dat", without({"paramet.dat"}), 'M', 'M'},
      {"no raster.dat", without({"raster.dat"}), 'M', 'P'},
      {"no phraster.dat and no xkoord_.dat", without({"phraster.dat", "xkoord_.dat"}), 'P', 'M'},
      {"no phraster.dat and no delta__.dat", without({"phraster.dat", "delta__.dat"}), 'P', 'M'},
      {"raster.dat a directory",
       both(without({"raster.dat"}),
            [](const std::string& dir) { fs::create_directory(dir + "/raster.dat"); }),
       'M', 'P'},
      {"paramet.dat a directory",
       both(without({"paramet.dat"}),
            [](const std::string& dir) { fs::create_directory(dir + "/paramet.dat"); }),
       'M', 'M'},
      {"nothing left",
       without({"paramet.dat", "raster.dat", "phraster.dat", "xkoord_.dat", "ykoord_.dat",
                "delta__.dat", "inull__.dat"}),
       'M', 'M'},
  };
  return table;
}

// The file contents of a directory (a directory entry as itself).
std::map<std::string, std::string> contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_directory() ? "<directory>" : test::fileBytes(entry.path().string());
  }
  return files;
}

const std::string kLeaveSelector = "expect Aus welchem Verzeichnis\nwait 6\nkey esc\n";

struct Reader {
  const char* name;
  bool phase;          // a phase image (else a reader of the intensity raster)
  std::string script;  // the menu path on the headless machine; empty: polariskop-cli image
  // The CLI's picture; or what shows with the picture: on this row of the graphics screen at
  // some moment, or (row 0) on the last screen, or (row -1) in the printout.
  const char* picture;
  int row;
};

const Reader kReaders[] = {
    {"Intensitätsbild", false, "alt+a\ntype i\n" + kLeaveSelector, "E R G R B N I S", 2},
    {"Gesamt-Phasendifferenzbild", true, "alt+a\ntype g\n" + kLeaveSelector, "E R G R B N I S", 2},
    {"mod2π-Phasendifferenzbild", true, "alt+a\ntype m\n" + kLeaveSelector, "E R G R B N I S", 2},
    // The averaging goes back to the menu when it is done.
    {"Mittelung", false, "alt+a\ntype t\nexpect Soll die Mittelung\ntype j\n" + kLeaveSelector,
     "Strahldurchrechnung  am  Savartschen  Polariskop", 0},
    {"kleines Intensitätsbild", false, "alt+r\ntype k\n" + kLeaveSelector,
     "Raster der Ausgabematrix", -1},
    {"polariskop-cli image intensity", false, "", "intensity", 0},
    {"polariskop-cli image phase-mod2pi", true, "", "phase-mod2pi", 0},
};
constexpr int kReaderCount = sizeof kReaders / sizeof kReaders[0];

std::string shownText(const ScreenSnapshot& shot) {
  std::string text;
  if (shot.mode == DisplayMode::Graphics) {
    for (int row = 1; row <= GraphicsScreen::kTextRows; ++row) {
      text += cp437ToUtf8(shot.graphics.textRowString(row)) + "\n";
    }
  } else {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      text += cp437ToUtf8(shot.text.rowText(row)) + "\n";
    }
  }
  return text;
}

bool has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// What the menu entry showed: P, D, M, or what it showed when it was none of them.
std::string throughTheMenu(const Reader& reader, const std::string& dir, const std::string& printer,
                           const std::string& screenFile) {
  ReplayOptions options;
  options.directory = dir;
  options.printerFile = printer;
  // Whether the picture showed at any moment (the averaging's goes with the menu's return).
  bool pictureShown = false;
  const std::string picture = cp437(reader.picture);
  // The drawing of up to 139 x 139 cells polls once per cell. Then a key for the prompt or
  // the message (after the averaging it goes to the menu, which ignores it).
  auto session = runScript(reader.script + "wait 250\nscreen " + screenFile + "\ntype x\n", options,
                           [&](Machine& machine, ProgramState& state) {
                             static_cast<HeadlessBackend&>(machine.backend()).setPollWatch([&] {
                               if (reader.row <= 0 || pictureShown || !machine.inGraphicsMode())
                                 return;
                               pictureShown = has(machine.graphics().textRowString(reader.row),
                                                  picture.c_str());
                             });
                             runProgram(machine, state);
                           });
  const ReplayResult& result = session->result;
  if (result.status != 0) return "the script failed: " + result.message;
  const std::string shown = shownText(session->snapshots.at(screenFile));
  if (has(shown, "P r o g r a m m a b b r u c h") && has(shown, "Fehlende")) {
    return result.exitStatus == kErrorEndStatus ? "M" : "missing fields without the error end";
  }
  if (has(shown, "Datenverzeichnis beschädigt")) return "D";
  if (reader.row == 0) pictureShown = has(shown, reader.picture);
  if (reader.row == -1) pictureShown = has(test::fileBytes(printer), reader.picture);
  if (pictureShown && !has(shown, "Fehler bei virtueller Datenfeldoperation")) return "P";
  return "neither a picture nor a message:\n" + shown;
}

// What polariskop-cli image made of the directory: P, D, M, or its exit and message.
std::string throughTheCli(const Reader& reader, const std::string& dir, const std::string& png) {
  const std::string err = png + ".err";
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
    ::execl(POLARISKOP_CLI, POLARISKOP_CLI, "image", reader.picture, dir.c_str(), "--png",
            png.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return "cannot run the CLI";
  const std::string said = test::fileBytes(err);
  // A picture from the stored raster beside short per-ray fields comes with a line that says so.
  const bool quiet =
      said.empty() || (has(said, "bytes long, the ") &&
                       has(said, "; the picture is drawn from the stored raster\n") &&
                       std::count(said.begin(), said.end(), '\n') == 1);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(png) && quiet) return "P";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
    if (has(said, "damaged data directory: paramet.dat does not fit")) return "D";
    if (has(said, "missing data fields in the directory")) return "M";
  }
  return "wait status " + std::to_string(status) + ": " + said;
}

std::string damagedRun(int index, const std::string& good, const std::string& scratch) {
  const Damage& damage = damages()[index / kReaderCount];
  const Reader& reader = kReaders[index % kReaderCount];
  const std::string dir = scratch + "/lauf";
  fs::remove_all(scratch);
  fs::create_directories(dir);
  fs::copy(good, dir);
  damage.apply(dir);
  const std::map<std::string, std::string> before = contents(dir);
  const std::string outcome =
      reader.script.empty()
          ? throughTheCli(reader, dir, scratch + "/bild.png")
          : throughTheMenu(reader, dir, scratch + "/drucker.prn", scratch + "/bildschirm.txt");
  const char expected = reader.phase ? damage.phaseReaders : damage.rasterReaders;
  if (outcome != std::string(1, expected)) {
    return "shows " + outcome + " where " + std::string(1, expected) + " was expected";
  }
  // Only the averaging changes a field, raster.dat when it has run; only a phase image adds
  // one, phraster.dat when it was missing.
  std::map<std::string, std::string> after = contents(dir);
  if (reader.phase && before.count("phraster.dat") == 0) after.erase("phraster.dat");
  if (std::string(reader.name) == "Mittelung" && outcome == "P") {
    after["raster.dat"] = before.at("raster.dat");
  }
  std::string changed;
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0 || before.at(name) != bytes) changed += " " + name;
  }
  for (const auto& [name, bytes] : before) {
    if (after.count(name) == 0) changed += " " + name + " (gone)";
  }
  if (!changed.empty()) return "files changed:" + changed;
  return {};
}

TEST(DamagedRun, EveryReaderShowsAPictureOrTheRightMessageAndChangesNothing) {
  test::ScratchDirectory scratch{"damaged-run"};
  const std::string good = scratch.file("gut");
  fs::create_directories(good);
  writeGoodRun(good);
  test::WatchedCases cases;
  cases.count = static_cast<int>(damages().size()) * kReaderCount;
  cases.reportDirectory = cases.reportDirectoryInChild = scratch.path();
  cases.run = [&](int index) { return damagedRun(index, good, scratch.file("fall")); };
  cases.describe = [](int index) {
    return std::string(kReaders[index % kReaderCount].name) + " on a run with " +
           damages()[index / kReaderCount].what;
  };
  test::runWatchedCases(cases);
}

}  // namespace
}  // namespace pk
