// Placeholder until this piece is built.
#include "app/program.h"

namespace pk {

void runProgram(Machine&, ProgramState&) {}
void exitProgram(Machine&, ProgramState&) {}
void redrawMainScreen(Machine&, const std::string&) {}

}  // namespace pk
