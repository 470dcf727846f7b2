#pragma once
// Shared pieces of the ray computation tests: a quiet machine, the fixed data, a directory
// that goes away with the test, reading data field files (tests/support/fixed_optics.h), and
// the run without dialogs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "core/bundle_grid.h"
#include "core/data_field.h"
#include "core/ray_run.h"
#include "core/run_directory.h"
#include "operations/optics_operations.h"
#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/null_backend.h"
#include "tests/support/fixed_optics.h"
#include "tests/support/operation_state.h"
#include "tests/support/scratch_directory.h"

namespace pk::test {

// No keyboard: every key read finds Enter, so prompts pass; bells are counted.
struct QuietBackend : NullBackend {
  QuietBackend() { answerEveryReadWith("\r"); }
};

using ScratchDirectory = ScratchDirectory;

// A machine and program state for one run without dialogs.
struct QuietRun {
  explicit QuietRun(const std::string& directory) : machine(backend, directory, "") {
    state.optics = fixedOptics();
    state.run.dataDirectory = directory;
  }
  void setGrid(float radius, int16_t rings, int16_t outer, int16_t mirror,
               OutputForm output = OutputForm::Points,
               Dimensioning dimensioning = Dimensioning::Keep) {
    state.grid = makeBundleGrid(radius, rings, outer);
    state.options.reflectingSurface = mirror;
    state.options.outputForm = output;
    state.options.dimensioning = dimensioning;
  }
  // The run as the menu entry does it after its dialogs, up to the computation time.
  void run() {
    machine.text().clear();
    machine.setGraphicsMode();
    machine.graphics().locate(2, 1);
    createRunFields(machine.dataFields(), state.grid, state.run);
    computeRays(machine, rayComputationOf(state));
    machine.files().closeAll();
  }
  QuietBackend backend;
  Machine machine;
  RunParts state;
};

// A text row of the graphics screen as UTF-8, without its trailing blanks.
inline std::string graphicsRow(Machine& machine, int row) {
  std::string text = cp437ToUtf8(machine.graphics().textRowString(row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace pk::test
