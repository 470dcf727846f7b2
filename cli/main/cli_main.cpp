// polariskop-cli: the system without a window, for automation, batch runs and pictures.
#include <malloc.h>

#include <exception>
#include <iostream>
#include <string>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "core/file_writing.h"

namespace pk {
namespace {

// Dispatch, the usage line and the help all walk this one table, so a command can be called only
// once its address stands here, and it is listed in this order.
const Command* const kCommands[] = {&kReplayCommand,   &kRunCommand,      &kImageCommand,
                                    &kExportCommand,   &kPrintoutCommand, &kGlyphsCommand,
                                    &kDetectorCommand, &kCrystalsCommand};

constexpr size_t kWidth = 80;

struct ExitStatusMeaning {
  int status;
  const char* meaning;
};

constexpr ExitStatusMeaning kExitStatuses[] = {
    {kExitDone, "done: the script ran to its end, the run, picture or page is written"},
    {kExitFailed,
     "the work failed: an expect of a key script did not come true or a script line is "
     "malformed, a data field failed, a file cannot be read or written"},
    {kExitBadArguments,
     "bad arguments: an unknown command or option, a missing or out-of-range value, a data "
     "directory without its data fields, a printer stream that cannot be rendered"},
    {kExitSurfaceOverlap, "run: two surfaces of the optical system overlap for a ray"},
};

std::string usage() {
  std::string names;
  for (const Command* command : kCommands) {
    names += (names.empty() ? "" : " | ") + std::string(command->name);
  }
  return "usage: polariskop-cli (" + names + ") ARGUMENTS...\n" +
         "       polariskop-cli COMMAND --help | --help | --version\n";
}

std::string help() {
  std::string text = usage() +
                     wrapped(
                         "The polariskop system without a window: key scripts, ray "
                         "computations, pictures and printouts.",
                         kWidth, 0) +
                     "\n\ncommands (COMMAND --help shows a command's options):\n";
  for (const Command* command : kCommands) {
    const std::string first = "  " + std::string(command->name) + " ";
    // The synopsis of run brings its own line breaks, so no width limit is set for it; its prefix
    // "  run " is 6 characters long, and that 6 goes along as the indent. The summary gives up the
    // 4 columns it is set in by: 80 - 4.
    text += first + wrapped(command->synopsis, std::string::npos, first.size()) + "\n    " +
            wrapped(command->summary, kWidth - 4, 4) + "\n";
  }
  text += "\nexit status:\n";
  for (const ExitStatusMeaning& exit : kExitStatuses) {
    // The 5 counts two spaces, a one-digit status and two more spaces; a longer status would push
    // its first line out of step.
    text += "  " + std::to_string(exit.status) + "  " + wrapped(exit.meaning, kWidth - 5, 5) + "\n";
  }
  return text;
}

// The match is exact and case-sensitive; nullptr makes main refuse the word.
const Command* commandNamed(const std::string& name) {
  for (const Command* command : kCommands) {
    if (name == command->name) return command;
  }
  return nullptr;
}

int refuse(const std::string& why) {
  std::cerr << "polariskop-cli: " << why << "\n" << usage();
  return kExitBadArguments;
}

}  // namespace
}  // namespace pk

int main(int argc, char** argv) {
  // One command and out: large blocks come from the heap and stay there until the process
  // ends, rather than being mapped for each array and unmapped again after it.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // -1 switches trimming off, so freed memory at the top of the heap is kept for the next array.
  mallopt(M_TRIM_THRESHOLD, -1);
  // Must come before argv[1] is read: without arguments it is null, and a std::string cannot be
  // built from null.
  if (argc < 2) return pk::refuse("no command given");
  const std::string word = argv[1];
  if (word == "--help" || word == "-h") {
    std::cout << pk::help();
    return pk::kExitDone;
  }
  if (word == "--version") {
    std::cout << "polariskop-cli " << POLARISKOP_VERSION << "\n";
    return pk::kExitDone;
  }
  const pk::Command* command = pk::commandNamed(word);
  if (command == nullptr) return pk::refuse("unknown command '" + word + "'");
  // Ctrl+C while a picture, table or field is being written leaves no temporary file.
  pk::removeTemporariesWhenInterrupted();
  // Only types derived from std::exception become a status here; anything else leaving a command
  // would terminate the process, so cliRun catches RunEnded and RunInterrupted itself.
  try {
    // For "run --fixed --progress" argc is 4 and the command gets the last two words; after a lone
    // command word the range is empty.
    return command->perform(pk::Arguments(argv + 2, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "polariskop-cli: " << error.what() << "\n";
    return pk::kExitFailed;
  }
}
