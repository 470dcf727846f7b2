#pragma once
// Running the real program (or any operation) on the headless machine from a key script.
// The script format is the one of the project's design notes: type, key, alt, alt+X,
// altdown, altup, wait, expect, screen, png, expect-exit, clock, comments.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/program_state.h"
#include "platform/graphics_screen.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace pk {

struct ReplayOptions {
  std::string directory;    // start directory; empty: the process's working directory
  std::string printerFile;  // printer target; empty: drucker.prn in the start directory
};

// What the screen showed at a `screen NAME` line, kept in memory as well as written.
struct ScreenSnapshot {
  DisplayMode mode = DisplayMode::Text;
  TextScreen text;
  GraphicsScreen graphics;
};

struct ReplayResult {
  int status = 0;         // 0 script done or program ended, 1 expect failed or bad script
  std::string message;    // why it failed, with the script line number and the screen
  bool programEnded = false;
};

// One headless run: the back end, the machine, the program state, and what happened.
struct ScriptSession {
  ScriptSession(const std::string& script, const ReplayOptions& options);
  HeadlessBackend backend;
  Machine machine;
  ProgramState state;
  ReplayResult result;
  std::map<std::string, ScreenSnapshot> snapshots;
};

using ProgramBody = std::function<void(Machine&, ProgramState&)>;

// Runs body (default: the whole program from start-up) until the script is done or the
// program ends. Relative `screen` / `png` file names are written below options.directory.
std::unique_ptr<ScriptSession> runScript(const std::string& script,
                                         const ReplayOptions& options = {},
                                         const ProgramBody& body = {});

}  // namespace pk
