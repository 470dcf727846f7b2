#pragma once
// The menu entry Strahlrechnung: bundle dialog, data directory, the run and its displays.
#include <string>

#include "core/bundle_grid.h"
#include "core/optics_data_set.h"
#include "core/ray_run.h"
#include "core/run_directory.h"

namespace pk {

class GraphicsScreen;
class Machine;

// The lines the run writes on the graphics screen while it computes: the ring progress in
// row 8, the "fehler" lines of lost rays, the conversion lines from row 11 on; and the time
// of day the trace started.
class RunScreen : public RunObserver {
 public:
  explicit RunScreen(Machine& machine);
  const std::string& start() const { return start_; }

  void traceStarted() override;
  void rayLost(int16_t status) override;
  void ringFinished(int k, int32_t raysDone, int32_t totalRays) override;
  void conversionStarted() override;
  void resizingStarted() override;
  void receiverResized(double halfEdge) override;
  void accumulationStarted() override;
  void normalisationStarted(float max) override;

 private:
  Machine& machine_;
  GraphicsScreen& screen_;
  std::string start_;
};

// The parts of the program state a ray computation reads and sets.
struct RayComputation {
  OpticsDataSet& optics;
  BundleGrid& grid;
  RunOptions& options;
  RunState& run;
};

void runRayComputation(Machine& machine, const RayComputation& computation);

// The directory dialog, then the graphics screen and the run's new data fields.
void prepareDataDirectory(Machine& machine, const RayComputation& computation);

// Everything from the header lines on the graphics screen to the display after the summary,
// for a data directory prepared and the grid and options set; a surface overlap shows its
// lines and ends the program. Returns the start time of the trace ("hh:mm:ss").
std::string computeRays(Machine& machine, const RayComputation& computation);

// The line of the largest cell value before the raster is divided by it.
void showRasterMaximum(Machine& machine, float max);

// "Rechenzeit:  h : m: s sek" between two clock texts, across midnight too.
std::string computationTimeText(const std::string& start, const std::string& now);
// Writes that line for the time since start as a line of the graphics screen; returns it.
std::string showComputationTime(Machine& machine, const std::string& start);

}  // namespace pk
