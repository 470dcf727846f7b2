#pragma once
// The sub-commands of polariskop-cli; each returns the process exit status.
#include <string>
#include <vector>

namespace pk {

using Arguments = std::vector<std::string>;

// The exit statuses of polariskop-cli, the same for every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;          // the work failed: an expect, a data field, a file
constexpr int kExitBadArguments = 2;    // the arguments do not fit the command
constexpr int kExitSurfaceOverlap = 3;  // run: two surfaces overlap for a ray
constexpr int kExitInterrupted = 130;   // run: Ctrl+C, as the shell reports a process it ended

// A command: its word, what follows the word (continuation lines start with a line
// break), what it does, and the function that does it with the words after it.
struct Command {
  const char* name;
  const char* synopsis;
  const char* summary;
  int (*perform)(const Arguments& args);
};

int cliReplay(const Arguments& args);
int cliRun(const Arguments& args);
int cliImage(const Arguments& args);
int cliExport(const Arguments& args);
int cliPrintout(const Arguments& args);
int cliGlyphs(const Arguments& args);
int cliDetector(const Arguments& args);
int cliCrystals(const Arguments& args);

extern const Command kReplayCommand;
extern const Command kRunCommand;
extern const Command kImageCommand;
extern const Command kExportCommand;
extern const Command kPrintoutCommand;
extern const Command kGlyphsCommand;
extern const Command kDetectorCommand;
extern const Command kCrystalsCommand;

}  // namespace pk
