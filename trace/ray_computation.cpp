// Placeholder until this operation is built: it does nothing yet.
#include "trace/ray_computation.h"

namespace pk {

void runRayComputation(Machine&, ProgramState&) {}

}  // namespace pk
