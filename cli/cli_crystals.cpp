// polariskop-cli crystals: the crystals a Savart plate can be cut from, with the wavelengths
// their formulas hold for and where the formulas come from.
#include <cstdio>
#include <iostream>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "core/crystals.h"

namespace pk {

const Command kCrystalsCommand = {
    "crystals", "", "the crystals of the plate, their wavelength ranges and sources", cliCrystals};

int cliCrystals(const Arguments& args) {
  CommandLine line(kCrystalsCommand);
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  }
  std::cout << "data     the data set's n_o and n_e at every wavelength\n";
  for (const CrystalInfo& c : namedCrystals()) {
    char range[64];
    std::snprintf(range, sizeof range, "%g ... %g nm", c.shortestNm, c.longestNm);
    std::cout << c.name << std::string(9 - c.name.size(), ' ') << c.title << ", " << range
              << "\n         " << c.source << '\n';
  }
  return kExitDone;
}

}  // namespace pk
