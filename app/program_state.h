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
};

struct ProgramState {
  OpticsDataSet optics;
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
