// The computation as a library: the fixed data traced on a grid of radius 5, 10 rings and 64
// outer points, mirror 9, the receiver resized, into the run directory given as argument.
// Only the core is used: no screen, no keyboard.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/bundle_grid.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/ray_run.h"

namespace {

// Tells of each finished ring on standard output.
class RingCounter : public pk::RunObserver {
 public:
  void ringFinished(int k, int32_t raysDone, int32_t totalRays) override {
    std::printf("ring %d: %d of %d rays\n", k, raysDone, totalRays);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: core_run DIRECTORY\n");
    return 2;
  }
  const std::string directory = std::filesystem::absolute(argv[1]).string();
  std::filesystem::create_directories(directory);

  const pk::OpticsDataSet optics = pk::fixedData();
  const pk::BundleGrid grid = pk::makeBundleGrid(5, 10, 64);
  pk::RunOptions options;
  options.reflectingSurface = 9;
  options.dimensioning = pk::Dimensioning::Resize;

  pk::DataFields fields(directory);
  pk::RunState run;
  run.dataDirectory = pk::dataDirectoryOf(directory);
  RingCounter rings;
  try {
    pk::createRunFields(fields, grid, run);
    const pk::RunOutcome outcome = pk::computeRun(fields, {optics, grid, options}, run, rings);
    fields.files().closeAll();
    if (outcome.overlap) {
      std::fprintf(stderr, "surface overlap at surface %d\n", outcome.overlap->surface);
      return 3;
    }
    std::printf("receiver edge %g mm\n", 2 * outcome.receiverHalfEdge);
  } catch (const pk::FieldError& error) {
    std::fprintf(stderr, "%s\n", pk::describeFieldError(error).c_str());
    return 1;
  }
  return 0;
}
