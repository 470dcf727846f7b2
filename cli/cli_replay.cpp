// polariskop-cli replay SCRIPT [--dir DIR] [--printer FILE]: the program on the headless
// machine, driven by a key script.
#include <filesystem>
#include <iostream>

#include "app/key_script.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "platform/whole_file.h"

namespace pk {
namespace {

void declareOptions(CommandLine& line, std::string& scriptPath, ReplayOptions& options) {
  CLI::App& app = line.options();
  app.add_option("SCRIPT", scriptPath, "the key script")->required();
  app.add_option("--dir", options.directory,
                 "the start directory (default: the current one); the script's screen and png "
                 "files and the PrintScreen pictures are written there")
      ->type_name("DIR");
  app.add_option("--printer", options.printerFile,
                 "the printer target (default: drucker.prn in the start directory)")
      ->type_name("FILE");
}

}  // namespace

const Command kReplayCommand = {"replay", "SCRIPT [--dir DIR] [--printer FILE]",
                                "run the program on the headless machine from a key script",
                                cliReplay};

int cliReplay(const Arguments& args) {
  CommandLine line(kReplayCommand);
  std::string scriptPath;
  ReplayOptions options;
  declareOptions(line, scriptPath, options);
  WholeFile script;
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
    if (options.directory.empty()) options.directory = std::filesystem::current_path().string();
    std::error_code ec;
    if (!std::filesystem::is_directory(options.directory, ec)) {
      throw BadArgument("'" + options.directory + "' is not a directory");
    }
    script = readWholeFile(scriptPath, kMostKeyScriptBytes);
    if (!script.read) {
      throw BadArgument("cannot read the script '" + scriptPath + "': " + script.failure);
    }
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  }

  const auto session = runScript(script.bytes, options);
  const ReplayResult& result = session->result;
  if (result.status != 0) {
    std::cerr << scriptPath << ": " << result.message;
    if (result.message.empty() || result.message.back() != '\n') std::cerr << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace pk
