#pragma once
// Ending the program from deep inside an operation: thrown, caught only by entry points.
namespace pk {

// The exit status after an error end: a data-field error, missing fields, a surface overlap.
inline constexpr int kErrorEndStatus = 1;

struct ProgramExit {
  int status = 0;  // of the process: 0 after a normal end
  // The program ended with a message on the screen but without waiting for the user: a
  // window keeps showing that last screen until a key, so that the message can be read.
  bool lastScreenStays = false;
};

}  // namespace pk
