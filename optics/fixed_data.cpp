// Placeholder until this operation is built: it does nothing yet.
#include "optics/optics_operations.h"

namespace pk {

void loadFixedData(Machine&, ProgramState&) {}

}  // namespace pk
