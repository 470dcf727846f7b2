// Placeholder until this operation is built: it does nothing yet.
#include "optics/optics_operations.h"

namespace pk {

void reviewDataSet(Machine&, ProgramState&, int16_t) {}

}  // namespace pk
