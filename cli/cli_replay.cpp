// polariskop-cli replay SCRIPT [--dir DIR] [--printer FILE]: the program on the headless
// machine, driven by a key script.
#include <filesystem>
#include <iostream>

#include "cli/cli_commands.h"
#include "app/key_script.h"
#include "platform/whole_file.h"

namespace pk {
namespace {

constexpr const char* kReplayUsage =
    "usage: polariskop-cli replay SCRIPT [--dir DIR] [--printer FILE]\n";

// Returns the status, so that a caller can report and leave in one statement.
int badArguments(const std::string& why) {
  std::cerr << "polariskop-cli replay: " << why << "\n" << kReplayUsage;
  return 2;
}

}  // namespace

int cliReplay(const Arguments& args) {
  std::string scriptPath;
  ReplayOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value is the next word whatever it looks like, even one starting with '-'; ++i steps
    // over it, so that the loop does not take it for the script. When an option is repeated, the
    // last value stands.
    if (arg == "--dir" || arg == "--printer") {
      if (i + 1 == args.size()) return badArguments(arg + " needs a value");
      (arg == "--dir" ? options.directory : options.printerFile) = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return badArguments("unknown option '" + arg + "'");
    } else if (scriptPath.empty()) {
      scriptPath = arg;
    } else {
      return badArguments("more than one script given");
    }
  }
  if (scriptPath.empty()) return badArguments("no script given");
  if (options.directory.empty()) options.directory = std::filesystem::current_path().string();
  std::error_code ec;
  // With the error code a path that cannot be examined counts as no directory and does not throw.
  if (!options.directory.empty() && !std::filesystem::is_directory(options.directory, ec)) {
    return badArguments("'" + options.directory + "' is not a directory");
  }
  const WholeFile script = readWholeFile(scriptPath, kMostKeyScriptBytes);
  if (!script.read) {
    return badArguments("cannot read the script '" + scriptPath + "': " + script.failure);
  }

  // result refers into the session, so session has to stay in scope until the message is printed.
  const auto session = runScript(script.bytes, options);
  const ReplayResult& result = session->result;
  if (result.status != 0) {
    std::cerr << scriptPath << ": " << result.message;
    // The message may bring its own line end; one is added just when it is missing.
    if (result.message.empty() || result.message.back() != '\n') std::cerr << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pk
