// Placeholder until this piece is built.
#include "app/program.h"

namespace pk {

void runProgram(Machine&, ProgramState&) {}
void exitProgram(Machine&, ProgramState&) {}

}  // namespace pk
