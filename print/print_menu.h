#pragma once
// The print menu: heading, intensity image hardcopy and parameter block of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct ProgramState;

void printIntensityImage(Machine& machine, ProgramState& state, int16_t size);

}  // namespace pk
