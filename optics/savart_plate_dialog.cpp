// Placeholder until this operation is built: it does nothing yet.
#include "optics/optics_operations.h"

namespace pk {

void decentreSavartPlate(Machine&, ProgramState&) {}

}  // namespace pk
