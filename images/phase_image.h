#pragma once
// The total and modulo-2 pi phase difference images of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct ProgramState;

void showPhaseImage(Machine& machine, ProgramState& state, int32_t mode);

}  // namespace pk
