/*
 * Paints the values of a run's raster.dat as cells in 16 grey levels, after checking paramet.dat
 * and printing the run's summary. The menu path selects a directory, draws, waits for Enter and
 * closes the files; drawStoredIntensityImage makes the same picture without the dialogs. It takes
 * the file numbers from state.run, so both files must be open before it is called.
 */
#include "images/intensity_image.h"

#include <cmath>

#include "app/program_state.h"
#include "fields/data_directory.h"
#include "fields/data_field.h"
#include "images/raster_picture.h"
#include "images/run_parameters.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "trace/computation_summary.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

constexpr int16_t kFirstParametSite = 23;
constexpr int16_t kRasterSite = 9;

void setGreyLevelPalette(GraphicsScreen& graphics) {
  // Palette components reach 63, so entry k is 4.2 k rounded: 7 gives 29 and 15 gives 63.
  for (int k = 0; k < 16; ++k) {
    const int level = static_cast<int>(std::nearbyint(63.0 * k / 15));
    graphics.setPalette(k, level, level, level);
  }
}

}  // namespace

// The negated test sends NaN to 0 along with zero and negative values. In between, 0.3f gives
// about 4.5000002 and so level 5, where a float product would be 4.5 and round to the even 4.
int greyLevel(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 15;
  // 15 v is exact in 64 bits: a product just above a half is not rounded down onto it.
  return static_cast<int>(std::nearbyint(15.0 * v));
}

bool showStoredRunSummary(Machine& machine, const ProgramState& state, int32_t& n) {
  const RunParameters stored = readRunParameters(machine, state.run.parametFile, kFirstParametSite);
  const int64_t parametBytes = machine.fileSystem().fileSize(dataFieldPath(state, "paramet.dat"));
  if (!stored.fitsStoredRun(parametBytes)) return false;
  n = stored.rasterSize;
  machine.clearScreen();
  printComputationSummary(machine, stored.summary());
  return true;
}

bool drawStoredIntensityImage(Machine& machine, const ProgramState& state) {
  int32_t n = 0;
  if (!showStoredRunSummary(machine, state, n)) return false;
  drawIntensityImage(machine, state.run.rasterFile, n);
  // Esc during the drawing also ends as true, so showIntensityImage still shows its Enter prompt.
  return true;
}

void drawIntensityImage(Machine& machine, int16_t rasterFile, int32_t n) {
  GraphicsScreen& graphics = machine.graphics();
  setGreyLevelPalette(graphics);
  setUpRasterPicture(graphics, n);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      float v = 0;
      reportFieldError(machine, readFieldSingle2D(machine, rasterFile, n, i, j, v), kRasterSite);
      paintRasterCell(graphics, i, j, greyLevel(v));
      if (escapeWhileDrawing(machine)) return;
    }
  }
}

void showIntensityImage(Machine& machine, ProgramState& state) {
  selectDataDirectory(machine, state);
  if (drawStoredIntensityImage(machine, state)) {
    waitForEnterPrompt(machine, cp437("Bildschirm löscht nach <Enter>"));
  } else {
    reportDamagedDataDirectory(machine);
  }
  machine.files().closeAll();
}

}  // namespace pk
