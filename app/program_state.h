#pragma once
// What the system keeps for the whole run of the program.
#include <cstdint>
#include <string>
#include <vector>

#include "core/bundle_grid.h"
#include "core/optics_data_set.h"
#include "core/run_directory.h"
#include "operations/ray_computation.h"

namespace pk {

// The main menu's strings and results, and the menu engine's Alt state.
struct MenuState {
  std::string mainMenuBar;
  std::vector<std::string> mainMenuItems;  // 1 .. 5, normalised in place by the engine
  std::string menuExitKeys;
  int16_t chosenMenu = 0;
  int16_t chosenItem = 0;
  std::string chosenKey;
  int16_t altState = 0;
  // Passes of the main loop, and those that found a saved rectangle still on the text
  // screen's stack (a dialog that did not restore what it saved).
  int64_t repaints = 0;
  int64_t unbalancedRepaints = 0;
};

struct ProgramState {
  OpticsDataSet optics;
  // The data set as last loaded, saved, read as fixed data or kept: the user's work is what
  // differs from it, and an end of the program keeps it in recoveryFile (empty while none is
  // written).
  OpticsDataSet keptOptics;
  std::string recoveryFile;
  BundleGrid grid;
  RunOptions options;
  RunState run;
  MenuState menu;
  std::string startDirectory;
};

// Datei > Neu: an empty data set, no grid, no options, no run.
void resetAll(ProgramState& state);

// The parts of the state a ray computation reads and sets.
inline RayComputation rayComputationOf(ProgramState& state) {
  return {state.optics, state.grid, state.options, state.run};
}

}  // namespace pk
