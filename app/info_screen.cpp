// Placeholder until this operation is built: it does nothing yet.
#include "app/info_screen.h"

namespace pk {

void showInfoScreen(Machine&) {}
void createDirectory(Machine&, ProgramState&) {}

}  // namespace pk
