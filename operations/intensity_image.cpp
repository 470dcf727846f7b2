/*
 * Shows a run's intensity raster as a grey-level picture beside its parameter summary. For a
 * stored run the parameters are read and checked first, and only then is the raster loaded and
 * painted. A raster already in memory takes the same palette, setup and painting steps without
 * touching the raster file.
 */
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
namespace {

void setUpIntensityPicture(GraphicsScreen& graphics, int32_t n) {
  setPicturePalette(graphics, greyLevelPalette());
  setUpRasterPicture(graphics, n);
}

}  // namespace

// The check comes before clearScreen and before n is assigned, so a refused run leaves both the
// screen and the caller's n as they were.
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
  // The whole n x n raster is read before the picture is set up, using the n that has just passed
  // the check.
  drawIntensityImage(machine, readStoredMap(machine.dataFields(), run.rasterFile, n,
                                            site::intensityImage::kRasterCell));
  return true;
}

void drawIntensityImage(Machine& machine, const StoredMap& raster) {
  setUpIntensityPicture(machine.graphics(), raster.size());
  paintMapCells(machine, raster, MapKind::Intensity);
}

void drawIntensityImage(Machine& machine, const RasterMap& raster) {
  setUpIntensityPicture(machine.graphics(), raster.n);
  paintMapCells(machine, raster, MapKind::Intensity);
}

void drawIntensityMap(Machine& machine, const RunParameters& stored, const RasterMap& map) {
  SummaryValues summary = stored.summary();
  // The summary is a local copy, so it can show the size of the map being drawn while the stored
  // parameters keep theirs.
  summary.n = map.n;
  machine.clearScreen();
  printComputationSummary(machine, summary);
  drawIntensityImage(machine, map);
}

void showIntensityImage(Machine& machine, RunState& run) {
  selectDataDirectory(machine, run);
  if (drawStoredIntensityImage(machine, run)) {
    waitForEnterPrompt(machine, cp437("Bildschirm löscht nach <Enter>"));
  } else {
    reportDamagedDataDirectory(machine);
  }
  // Needed after a successful picture, whose files are still open; the damaged case has already
  // closed them.
  machine.files().closeAll();
}

}  // namespace pk
