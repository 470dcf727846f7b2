#pragma once
// The sub-commands of polariskop-cli; each returns the process exit status.
#include <string>
#include <vector>

namespace pk {

using Arguments = std::vector<std::string>;

int cliReplay(const Arguments& args);
int cliRun(const Arguments& args);
int cliImage(const Arguments& args);
int cliExport(const Arguments& args);
int cliPrintout(const Arguments& args);
int cliGlyphs(const Arguments& args);

}  // namespace pk
