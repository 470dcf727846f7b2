#include "operations/intensity_image.h"

#include "base/cp437.h"
#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/raster_maps.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"
#include "core/stored_map.h"
#include "operations/data_directory.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/raster_picture.h"
#include "ui/summary_block.h"

namespace pk {

bool showStoredRunSummary(Machine& machine, const RunState& run, int32_t& n) {
  const RunParameters stored = readRunParameters(machine.dataFields(), run.parametFile,
                                                 site::intensityImage::kFirstParameter);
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
  setPicturePalette(graphics, greyLevelPalette());
  setUpRasterPicture(graphics, n);
  paintMapCells(
      machine,
      readStoredMap(machine.dataFields(), rasterFile, n, site::intensityImage::kRasterCell),
      MapKind::Intensity);
}

void drawIntensityMap(Machine& machine, const RunParameters& stored, const RasterMap& map) {
  SummaryValues summary = stored.summary();
  summary.n = map.n;
  machine.clearScreen();
  printComputationSummary(machine, summary);
  GraphicsScreen& graphics = machine.graphics();
  setPicturePalette(graphics, greyLevelPalette());
  setUpRasterPicture(graphics, map.n);
  paintMapCells(machine, map, MapKind::Intensity);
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
