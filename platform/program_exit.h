#pragma once
// Ending the program from deep inside an operation: thrown, caught only by entry points.
namespace pk {

struct ProgramExit {
  int status = 0;
};

}  // namespace pk
