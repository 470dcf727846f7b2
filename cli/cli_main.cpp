// polariskop-cli: the system without a window, for automation, batch runs and pictures.
#include <cstring>
#include <exception>
#include <iostream>

#include "cli/cli_commands.h"

namespace {

constexpr const char* kUsage =
    "usage: polariskop-cli COMMAND ...\n"
    "  replay SCRIPT [--dir DIR] [--printer FILE]\n"
    "      run the program on the headless machine from a key script\n"
    "  run (--fixed | --opt FILE) --radius R --rings N --outer M --mirror m\n"
    "      [--output k|p|i|r] --dim r|e --out DIR [--png FILE] [--progress]\n"
    "      [--threads N]\n"
    "      one ray computation into a data directory (on N threads, default all)\n"
    "  image (intensity | phase-total | phase-mod2pi) DIR --png FILE [--scale K]\n"
    "      a stored run's picture as PNG\n"
    "  printout FILE --png OUT [--dpi D]\n"
    "      a printer byte stream rendered as the printed page\n"
    "  glyphs --png FILE [--graphics]\n"
    "      the test pattern of all 256 characters in all 16 colours\n";

}  // namespace

// Passes a command's exit status on unchanged; 2 stands for a missing or unknown command, 0 for
// help that was asked for and 1 for an exception that left a command. argc is tested first, since
// argv[1] may be compared only when a word was given.
int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::cout << kUsage;
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  // argc is at least 2 here, so the range is valid, and empty when nothing follows the command.
  const pk::Arguments args(argv + 2, argv + argc);
  try {
    if (command == "replay") return pk::cliReplay(args);
    if (command == "run") return pk::cliRun(args);
    if (command == "image") return pk::cliImage(args);
    if (command == "printout") return pk::cliPrintout(args);
    if (command == "glyphs") return pk::cliGlyphs(args);
  } catch (const std::exception& error) {
    // BadArgument does not derive from std::exception and would pass this handler, so a command
    // has to catch it itself.
    std::cerr << "polariskop-cli: " << error.what() << "\n";
    return 1;
  }
  std::cerr << "polariskop-cli: unknown command '" << command << "'\n" << kUsage;
  return 2;
}
