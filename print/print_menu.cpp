// Placeholder until this operation is built: it does nothing yet.
#include "print/print_menu.h"

namespace pk {

void printIntensityImage(Machine&, ProgramState&, int16_t) {}

}  // namespace pk
