// Placeholder until this operation is built: it does nothing yet.
#include "images/intensity_image.h"

namespace pk {

void showIntensityImage(Machine&, ProgramState&) {}
void drawIntensityImage(Machine&, int16_t, int32_t) {}

}  // namespace pk
