// Placeholder until this piece is built.
#include "ui/dialogs.h"

namespace pk {

int centredColumn(int) { return 1; }
void showMessageBox(Machine&, std::string_view, float) {}
void waitKeyOrTimeout(Machine&, float) {}
std::string inputTextBox(Machine&, std::string_view, int16_t) { return {}; }
std::string editField(Machine&, int, int, int, int, int) { return {}; }
std::string waitForEnterPrompt(Machine&, std::string_view) { return {}; }
void rejectTone(Machine&) {}

}  // namespace pk
