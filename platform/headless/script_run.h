#pragma once
// Running a body of the program on the headless machine from a key script. The script format
// is the one of the project's design notes: type, key, alt, alt+X, altdown, altup, wait,
// expect, screen, png, expect-exit, clock, comments.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace pk {

// A key script is read whole, up to this size.
inline constexpr size_t kMostKeyScriptBytes = size_t{16} << 20;

struct ReplayOptions {
  std::string directory;    // start directory; empty: the process's working directory
  std::string printerFile;  // printer target; empty: drucker.prn in the start directory
};

struct ReplayResult {
  int status = 0;             // 0 script done or program ended, 1 expect failed or bad script
  std::string message;        // why it failed, with the script line number and the screen
  bool programEnded = false;  // the program (or body) is over, however it ended
  bool scriptRanOut = false;  // it was ended because the script ran out while it waited
  int exitStatus = 0;         // the program's own, once it has ended: 1 after an error end
};

// The actions of a key script; false with "line N: ..." in error for a malformed line.
bool parseKeyScript(const std::string& script, std::vector<ScriptAction>& actions,
                    std::string& error);

// One headless run: the back end with the parsed script, the machine, and what happened.
// snapshots holds what the screen showed at each `screen NAME` line (ScreenSnapshot).
// A script that does not parse leaves status 1 and its line in result.
struct ScriptRun {
  ScriptRun(const std::string& script, const ReplayOptions& options);
  HeadlessBackend backend;
  Machine machine;
  ReplayResult result;
  std::map<std::string, ScreenSnapshot>& snapshots;
};

using MachineBody = std::function<void(Machine&)>;

// Runs body on the run's machine until the script is done or the body ends (by returning or
// by ProgramExit), then fills in the run's result. Nothing is run when the script did not
// parse. Relative `screen` / `png` file names are written below the start directory.
void runBody(ScriptRun& run, const MachineBody& body);

// A run of its own for body.
std::unique_ptr<ScriptRun> runOnHeadlessMachine(const std::string& script,
                                                const ReplayOptions& options,
                                                const MachineBody& body);

}  // namespace pk
