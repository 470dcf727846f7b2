#pragma once
// Running the real program (or any operation with the program state) on the headless machine
// from a key script (platform/headless/script_run.h).
#include <functional>
#include <memory>
#include <string>

#include "app/program_state.h"
#include "platform/headless/script_run.h"
#include "platform/machine.h"

namespace pk {

// One headless run with the program state.
struct ScriptSession : ScriptRun {
  using ScriptRun::ScriptRun;
  ProgramState state;
};

using ProgramBody = std::function<void(Machine&, ProgramState&)>;

// Runs body (default: the whole program from start-up) until the script is done or the
// program ends. A body gets the program state as constructed, without the start-up.
// Relative `screen` / `png` file names are written below the start directory.
std::unique_ptr<ScriptSession> runScript(const std::string& script,
                                         const ReplayOptions& options = {},
                                         const ProgramBody& body = {});

}  // namespace pk
