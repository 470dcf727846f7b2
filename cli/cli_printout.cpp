// polariskop-cli printout FILE --png OUT [--dpi D]: the printed page of a printer byte
// stream, for users without the printer.
#include <iostream>
#include <string>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "core/png_file.h"
#include "core/printout_render.h"
#include "platform/whole_file.h"

namespace pk {

namespace {

// Renders a file of printer bytes as a page picture and writes it as a PNG file. cliPrintout
// parses the words, reads the whole stream into memory, has renderPrintout draw the page at the
// chosen resolution and passes the result to writePng. A stream that cannot be rendered ends with
// kExitBadArguments, a file that cannot be read or written with kExitFailed.
constexpr int kDefaultDpi = 180;
constexpr int kLowestDpi = 60;
constexpr int kHighestDpi = 720;

// The words of the command line, as given.
struct PrintoutWords {
  std::string input;
  std::string pngFile;
  // Text made from kDefaultDpi, so the default follows the constant and is checked like a given
  // value.
  std::string dpi = std::to_string(kDefaultDpi);
};

void declareOptions(CommandLine& line, PrintoutWords& words) {
  CLI::App& options = line.options();
  options.add_option("FILE", words.input, "the printer byte stream, as drucker.prn holds it")
      ->required();
  options.add_option("--png", words.pngFile, "the page to write")->type_name("OUT")->required();
  options
      .add_option("--dpi", words.dpi,
                  "dots per inch of the page picture, " + std::to_string(kLowestDpi) + " to " +
                      std::to_string(kHighestDpi) + " (default " + std::to_string(kDefaultDpi) +
                      ")")
      ->type_name("D");
}

}  // namespace

const Command kPrintoutCommand = {"printout", "FILE --png OUT [--dpi D]",
                                  "a printer byte stream rendered as the printed page",
                                  cliPrintout};

int cliPrintout(const Arguments& args) {
  CommandLine line(kPrintoutCommand);
  PrintoutWords words;
  declareOptions(line, words);
  int dpi = kDefaultDpi;
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
    // Inside the try block, so that 59 or 721 is refused before the input file is opened.
    dpi = wholeNumberIn("--dpi", words.dpi, kLowestDpi, kHighestDpi);
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  }
  const std::string& input = words.input;
  const std::string& png = words.pngFile;

  // The stream is held in memory as a whole, so the call sets a limit to its size.
  const WholeFile stream = readWholeFile(input, kMostPrinterStreamBytes);
  if (!stream.read) {
    std::cerr << "polariskop-cli printout: cannot read " << input << ": " << stream.failure << "\n";
    return kExitFailed;
  }
  // Declared outside the try block because writePng needs the page after it.
  RgbImage page;
  try {
    page = renderPrintout(stream.bytes, dpi);
  } catch (const PrintoutError& e) {
    std::cerr << "polariskop-cli printout: " << input << ": " << e.what() << "\n";
    return kExitBadArguments;
  }
  std::string error;
  if (!writePng(png, page, &error)) {
    std::cerr << "polariskop-cli printout: cannot write " << png << ": " << error << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace pk
