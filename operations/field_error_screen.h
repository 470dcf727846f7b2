#pragma once
// The screen of a failed data field operation, and the program's end after it.
#include <cstdint>

namespace pk {

class Machine;
struct FieldError;

// A non-zero code shows the error screen with the site number, waits for Enter and ends
// the program (ProgramExit); 0 returns at once.
void reportFieldError(Machine& machine, int16_t code, int16_t site);
[[noreturn]] void showFieldError(Machine& machine, const FieldError& error);

}  // namespace pk
