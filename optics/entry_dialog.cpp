// Placeholder until this operation is built: it does nothing yet.
#include "optics/optics_operations.h"

namespace pk {

void enterDataSet(Machine&, ProgramState&) {}

}  // namespace pk
