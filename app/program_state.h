#pragma once
// What the system keeps for the whole run of the program.
#include <cstdint>
#include <string>
#include <vector>

#include "optics/optics_data_set.h"
#include "trace/bundle_grid.h"

namespace pk {

// The run state of the ray computation and the stored-run readers.
struct RunState {
  int32_t rayNumber = 0;
  std::string dataDirectory;  // full path without a trailing separator
  int16_t xkoordFile = 0;
  int16_t ykoordFile = 0;
  int16_t inullFile = 0;
  int16_t parametFile = 0;
  int16_t deltaFile = 0;
  int16_t rasterFile = 0;
  int16_t optFileNumber = 0;
};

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

}  // namespace pk
