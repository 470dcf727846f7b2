// polariskop-cli printout FILE --png OUT [--dpi D]: the printed page of a printer byte
// stream, for users without the printer.
#include <iostream>
#include <sstream>
#include <string>

#include "cli/cli_commands.h"
#include "core/printout_render.h"
#include "platform/whole_file.h"

namespace pk {

namespace {

constexpr int kDefaultDpi = 180;
constexpr int kLowestDpi = 60;
constexpr int kHighestDpi = 720;

int usageError(const std::string& why) {
  std::cerr << "polariskop-cli printout: " << why << "\n"
            << "usage: polariskop-cli printout FILE --png OUT [--dpi D]   (D from " << kLowestDpi
            << " to " << kHighestDpi << ", default " << kDefaultDpi << ")\n";
  return 2;
}

bool parseDpi(const std::string& text, int& dpi) {
  size_t used = 0;
  try {
    dpi = std::stoi(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size() && dpi >= kLowestDpi && dpi <= kHighestDpi;
}

}  // namespace

int cliPrintout(const Arguments& args) {
  std::string input, png;
  int dpi = kDefaultDpi;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--png" && hasValue) {
      png = args[++i];
    } else if (arg == "--dpi" && hasValue) {
      if (!parseDpi(args[++i], dpi)) return usageError("bad --dpi value '" + args[i] + "'");
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      input = arg;
    } else {
      return usageError("unexpected argument '" + arg + "'");
    }
  }
  if (input.empty() || png.empty()) return usageError("FILE and --png OUT are required");

  const WholeFile stream = readWholeFile(input, kMostPrinterStreamBytes);
  if (!stream.read) {
    std::cerr << "polariskop-cli printout: cannot read " << input << ": " << stream.failure << "\n";
    return 1;
  }
  RgbImage page;
  try {
    page = renderPrintout(stream.bytes, dpi);
  } catch (const PrintoutError& e) {
    std::cerr << "polariskop-cli printout: " << input << ": " << e.what() << "\n";
    return 2;
  }
  std::string error;
  if (!writePng(png, page, &error)) {
    std::cerr << "polariskop-cli printout: cannot write " << png << ": " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pk
