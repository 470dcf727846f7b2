#pragma once
// Shared pieces of the ray computation tests: a quiet machine, the fixed data, a directory
// that goes away with the test, reading data field files, and the run without dialogs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "core/run_directory.h"
#include "operations/optics_operations.h"
#include "platform/backend.h"
#include "base/cp437.h"
#include "platform/machine.h"
#include "tests/support/scratch_directory.h"
#include "core/bundle_grid.h"
#include "core/ray_run.h"

namespace pk::test {

// No keyboard: every key read finds Enter, so prompts pass; bells are counted.
class QuietBackend : public Backend {
 public:
  void attach(const Display&) override {}
  std::string pollKey() override { return "\r"; }
  bool altHeld() override { return false; }
  double elapsedSeconds() override { return 0; }
  int secondsOfDay() override { return 10 * 3600; }
  void tone(double, double) override {}
  void bell() override { ++bells; }
  int bells = 0;
};

using TempDir = ScratchDirectory;

// The built-in data set, as Datei > Festdaten lesen gives it.
inline OpticsDataSet fixedOptics() {
  QuietBackend backend;
  Machine machine(backend, "/", "");
  ProgramState state;
  loadFixedData(machine, state);
  return state.optics;
}

template <typename T>
std::vector<T> fileElements(const std::string& path) {
  const std::string bytes = fileBytes(path);
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

// A machine and program state for one run without dialogs.
struct QuietRun {
  explicit QuietRun(const std::string& directory) : machine(backend, directory, "") {
    state.optics = fixedOptics();
    state.run.dataDirectory = directory;
  }
  void setGrid(float radius, int16_t rings, int16_t outer, int16_t mirror,
               const std::string& output = "p", const std::string& dimensioning = "e") {
    state.grid = makeBundleGrid(radius, rings, outer);
    state.options.reflectingSurface = mirror;
    state.options.outputForm = output;
    state.options.dimensioning = dimensioning;
  }
  // The run as the menu entry does it after its dialogs, up to the computation time.
  void run() {
    openRunDirectory(machine, state);
    computeRays(machine, state, RunHooks{});
    machine.files().closeAll();
  }
  QuietBackend backend;
  Machine machine;
  ProgramState state;
};

// A text row of the graphics screen as UTF-8, without its trailing blanks.
inline std::string graphicsRow(Machine& machine, int row) {
  std::string text = cp437ToUtf8(machine.graphics().textRowString(row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace pk::test
