// Placeholder until this operation is built: it does nothing yet.
#include "optics/optics_operations.h"

namespace pk {

void loadOpticsFile(Machine&, ProgramState&) {}
void saveOpticsFile(Machine&, ProgramState&) {}

}  // namespace pk
