#pragma once
// The ray computation without its dialogs: the run's data fields and parameters, every ray
// of the grid and the central ray, then the raster with its summary and display. The
// interactive run and polariskop-cli run both go through here.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "trace/computation_summary.h"

namespace pk {

class Machine;
struct ProgramState;
struct RayState;
struct SurfaceOverlap;

struct RunHooks {
  // After every ring: the rays traced so far and the rays of the run.
  std::function<void(int32_t raysDone, int32_t totalRays)> progress;
  // After the overlap lines are on the screen; the run ends the program when it returns.
  std::function<void(const SurfaceOverlap&)> overlap;
};

// The three lines that report a surface overlap at surface i (code page 437).
std::array<std::string, 3> overlapMessageLines(int16_t surface);
// The interactive ending of an overlap: after the forward pass the bell and the Enter
// prompt at the current text position; after the return pass nothing more.
void promptAfterOverlap(Machine& machine, const SurfaceOverlap& overlap);

// The graphics screen of the run (text position row 2), then the run's data fields: an
// earlier run's per-ray fields are deleted and the five new ones created (raster.dat stays
// until the raster replaces it). Expects the data directory set.
void openRunDirectory(Machine& machine, ProgramState& state);
void createRunFields(Machine& machine, ProgramState& state);
void writeRunParameters(Machine& machine, ProgramState& state);
// Writes the weight and the landing point of the current ray.
void storeRayResult(Machine& machine, ProgramState& state, const RayState& ray, float weight);

// Everything from the header lines on the graphics screen to the display after the summary.
// Expects the data directory prepared and the grid and options set; returns the start
// time of the trace ("hh:mm:ss").
std::string computeRays(Machine& machine, ProgramState& state, const RunHooks& hooks);

// "Rechenzeit:  h : m: s sek" between two clock texts, across midnight too.
std::string computationTimeText(const std::string& start, const std::string& now);
// Writes that line for the time since start as a line of the graphics screen; returns it.
std::string showComputationTime(Machine& machine, const std::string& start);

// The computation summary of the run just computed (after any resizing).
SummaryValues summaryOfRun(const ProgramState& state);

}  // namespace pk
