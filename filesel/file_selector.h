#pragma once
// The full-screen file dialogs (module FILE): choose a file or a directory to read, name a
// file to write, view a text file. Results are names relative to the current directory the
// dialog leaves behind, or the single character Escape.
#include <string>

namespace pk {

class Machine;

std::string selectFile(Machine& machine, const std::string& pattern);
std::string selectTargetFile(Machine& machine, const std::string& extensionPattern,
                             const std::string& listPattern);
void viewFile(Machine& machine, const std::string& name);

}  // namespace pk
