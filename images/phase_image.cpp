// Placeholder until this operation is built: it does nothing yet.
#include "images/phase_image.h"

namespace pk {

void showPhaseImage(Machine&, ProgramState&, int32_t) {}

}  // namespace pk
