#include "operations/intensity_image.h"

#include <cmath>

#include "core/run_directory.h"
#include "operations/data_directory.h"
#include "core/data_field.h"
#include "ui/raster_picture.h"
#include "core/run_parameters.h"
#include "base/cp437.h"
#include "platform/machine.h"
#include "ui/summary_block.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

constexpr int16_t kFirstParametSite = 23;
constexpr int16_t kRasterSite = 9;

void setGreyLevelPalette(GraphicsScreen& graphics) {
  for (int k = 0; k < 16; ++k) {
    const int level = static_cast<int>(std::nearbyint(63.0 * k / 15));
    graphics.setPalette(k, level, level, level);
  }
}

}  // namespace

int greyLevel(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 15;
  // 15 v is exact in 64 bits: a product just above a half is not rounded down onto it.
  return static_cast<int>(std::nearbyint(15.0 * v));
}

bool showStoredRunSummary(Machine& machine, const RunState& run, int32_t& n) {
  const RunParameters stored = readRunParameters(machine.dataFields(), run.parametFile, kFirstParametSite);
  const int64_t parametBytes = machine.fileSystem().fileSize(dataFieldPath(run, kParametField));
  if (!stored.fitsStoredRun(parametBytes)) return false;
  n = stored.rasterSize;
  machine.clearScreen();
  printComputationSummary(machine, stored.summary());
  return true;
}

bool drawStoredIntensityImage(Machine& machine, const RunState& run) {
  int32_t n = 0;
  if (!showStoredRunSummary(machine, run, n)) return false;
  drawIntensityImage(machine, run.rasterFile, n);
  return true;
}

void drawIntensityImage(Machine& machine, int16_t rasterFile, int32_t n) {
  GraphicsScreen& graphics = machine.graphics();
  setGreyLevelPalette(graphics);
  setUpRasterPicture(graphics, n);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      const float v = machine.dataFields().readSingle2D(rasterFile, n, i, j, kRasterSite);
      paintRasterCell(graphics, i, j, greyLevel(v));
      if (escapeWhileDrawing(machine)) return;
    }
  }
}

void showIntensityImage(Machine& machine, RunState& run) {
  selectDataDirectory(machine, run);
  if (drawStoredIntensityImage(machine, run)) {
    waitForEnterPrompt(machine, cp437("Bildschirm löscht nach <Enter>"));
  } else {
    reportDamagedDataDirectory(machine);
  }
  machine.files().closeAll();
}

}  // namespace pk
