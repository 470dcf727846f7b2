// The optics data file loader with a short run: whatever a file holds, a data set it loads
// passes every rule of the dialogs, saves to a file that loads to the same data set, and
// goes through a ray computation of one ring (as far as its bundle radius allows one).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/bundle_grid.h"
#include "core/data_field.h"
#include "core/optics_checks.h"
#include "core/optics_file.h"
#include "core/ray_run.h"
#include "fuzz/fuzz_support.h"

namespace {

using pk::fuzz::require;

// The smallest radius the grid allows, if the first surface is that wide.
void shortRun(pk::DataFields& fields, const pk::OpticsDataSet& optics, const std::string& dir) {
  const float radius = pk::kMinimumBundleRadius;
  if (pk::checkBundleRadius(radius, optics) != pk::RadiusVerdict::Accepted) return;
  pk::RunOptions options;
  options.reflectingSurface = static_cast<int16_t>(optics.focusLastSurface + 1);
  if (!pk::isReflectingSurfaceAllowed(options.reflectingSurface, optics)) return;
  options.dimensioning = pk::Dimensioning::Resize;
  const pk::BundleGrid grid = pk::makeBundleGrid(radius, 1, 16);
  pk::RunState run;
  run.dataDirectory = dir;
  pk::RunObserver quiet;
  pk::createRunFields(fields, grid, run);
  // Two threads trace and store side by side, as many do.
  const pk::RunOutcome outcome = pk::computeRun(fields, {optics, grid, options, 2}, run, quiet);
  require(outcome.overlap || std::isfinite(outcome.receiverHalfEdge),
          "a run ends with a receiver of finite size");
  fields.files().closeAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = pk::fuzz::freshScratchDirectory();
  pk::fuzz::writeFile(dir + "/eingabe.opt", {reinterpret_cast<const char*>(data), size});
  pk::DataFields fields(dir);
  try {
    std::optional<pk::OpticsDataSet> loaded = pk::readOpticsFile(fields, dir + "/eingabe.opt");
    fields.files().closeAll();
    if (!loaded) return 0;
    require(pk::opticsValuesAllowed(*loaded), "a loaded data set passes the dialogs' rules");
    pk::writeOpticsFile(fields, dir + "/wieder.opt", *loaded);
    fields.files().closeAll();
    const std::optional<pk::OpticsDataSet> again = pk::readOpticsFile(fields, dir + "/wieder.opt");
    fields.files().closeAll();
    require(again && pk::sameOpticsFile(*again, *loaded), "a saved data set loads as it was");
    shortRun(fields, *loaded, dir);
  } catch (const pk::FieldError& error) {
    pk::fuzz::require(false, pk::describeFieldError(error).c_str());
  }
  return 0;
}
