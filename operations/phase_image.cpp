/*
 * Draws the phase difference picture of a stored run, in total or modulo form, beside a summary
 * and a colour legend. showPhaseImage wraps the drawing in the directory dialog, the check for
 * missing fields and the closing prompt, while drawStoredPhaseImage validates paramet.dat, obtains
 * the phase raster and paints it. drawPhaseMap shares the frame and the cell painting but takes
 * its map from memory. The ring count has to be read and checked first, because the places of
 * later elements in paramet.dat depend on it.
 */
#include "operations/phase_image.h"

#include <optional>

#include "base/cp437.h"
#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/phase_raster.h"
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

// Only PhaseTotal gets the text with the stepped colour limits; any other kind falls through to
// the modulo legend.
void writeLegend(Machine& machine, MapKind kind) {
  machine.printLine("");
  machine.printLine(cp437("Farben:"));
  if (kind == MapKind::PhaseTotal) {
    machine.printLine(cp437("Grün: Phasendifferenz größer Null"));
    machine.printLine(cp437("Blau: Phasendifferenz kleiner Null"));
    machine.printLine("");
    machine.printLine(cp437("Farbgrenzen bei"));
    machine.printLine(cp437("+/-0.1 ; +/-4 ; +/-8 ; +/-12 ; +/-16 usw."));
    return;
  }
  machine.printLine(cp437("Grün:     Phasendifferenz  > Null"));
  machine.printLine(cp437("Schwarz: │Phasendifferenz│ < 0.1"));
  machine.printLine("");
  machine.printLine(cp437("Ausgabe modula 2π bei einem"));
  machine.printLine(cp437("Ausgabeintervall  -π < 0 <= π"));
  machine.printLine(cp437("und linearer Farbabstufung"));
}

// Elements 1, 3, N+4, N+5, N+6 and N+8, as the summary block shows them.
RunParameters readSummaryParameters(DataFields& fields, int16_t parametFile, int32_t ringCount,
                                    int32_t n) {
  // The elements behind the ring entries move with the ring count: for 10 rings, N+4 to N+8 are
  // elements 14 to 18. The caller must therefore have checked ringCount before it comes here.
  const ParametLayout at{ringCount};
  RunParameters p;
  p.ringCount = static_cast<int16_t>(ringCount);
  p.rasterSize = n;
  p.bundleRadius = static_cast<float>(
      readRunParameter(fields, parametFile, ParametLayout::radius(), site::phaseImage::kRadius));
  p.outerRasterCount = static_cast<int16_t>(
      readRunParameter(fields, parametFile, ParametLayout::outer(), site::phaseImage::kOuter));
  p.totalRays = readRunParameter(fields, parametFile, at.totalRays(), site::phaseImage::kRays);
  p.reflectingSurface = static_cast<int16_t>(
      readRunParameter(fields, parametFile, at.mirror(), site::phaseImage::kMirror));
  p.receiverHalfEdge =
      readRunParameter(fields, parametFile, at.halfEdge(), site::phaseImage::kHalfEdge);
  p.systemNumber = readRunParameter(fields, parametFile, at.system(), site::phaseImage::kSystem);
  return p;
}

// phraster.dat, built first when it is missing; nothing when paramet.dat counts rays that the
// per-ray fields cannot hold (before anything is built).
std::optional<int16_t> openPhaseRaster(Machine& machine, const RunState& run, int32_t ringCount,
                                       int32_t n) {
  DataFields& fields = machine.dataFields();
  // An existing phraster.dat is opened as it stands; the source values are read and the ray count
  // is checked only on the path that builds the file.
  if (hasDataField(machine.fileSystem(), run, kPhrasterField)) {
    return fields.open(dataFieldPath(run, kPhrasterField), kFourByteRecords);
  }
  const PhaseRasterSource source = readPhaseRasterSource(fields, run, ringCount);
  // The check stands before the progress line and the build, so a refused directory gets neither.
  // The empty result becomes DamagedDirectory in the caller.
  if (!perRayFieldsHoldRays(machine.fileSystem(), run, source.totalRays)) return std::nullopt;
  machine.printLine("");
  machine.printLine(cp437("* * * * *  P h a s e n r a s t e r  w i r d  e r z e u g t  * * * * *"));
  return buildPhaseRaster(fields, run, source, n);
}

// The phase palette, the summary with the legend of the kind, and the empty picture area
// of n x n cells.
void showPhaseImageFrame(Machine& machine, const SummaryValues& summary, MapKind kind, int32_t n) {
  // Clearing the screen also removes the progress lines that openPhaseRaster may have printed, so
  // the frame has to be set up after the raster is available.
  GraphicsScreen& graphics = machine.graphics();
  setPicturePalette(graphics, phasePalette());
  machine.clearScreen();
  printComputationSummary(machine, summary);
  writeLegend(machine, kind);
  setUpRasterPicture(graphics, n);
}

// False when Esc stopped the drawing.
bool drawPhaseCells(Machine& machine, int16_t phraster, int32_t n, MapKind kind) {
  return paintMapCells(
      machine, readStoredMap(machine.dataFields(), phraster, n, site::phaseImage::kCell), kind);
}

}  // namespace

PhaseImageResult drawStoredPhaseImage(Machine& machine, RunState& run, MapKind kind) {
  DataFields& fields = machine.dataFields();
  // The handle is kept in the run state as well, and the file stays open on every return from
  // here; closing is left to the caller.
  run.parametFile = fields.open(dataFieldPath(run, kParametField), kFourByteRecords);
  const int16_t parametFile = run.parametFile;
  const int32_t ringCount =
      readRunParameter(fields, parametFile, ParametLayout::rings(), site::phaseImage::kRingCount);
  const int64_t parametBytes = machine.fileSystem().fileSize(dataFieldPath(run, kParametField));
  // The ring count is tested against the file length before it is used to locate the raster size,
  // since a wrong count would point to a wrong element.
  if (!ringCountFits(ringCount, parametBytes)) return PhaseImageResult::DamagedDirectory;
  const int32_t n = readRunParameter(fields, parametFile, ParametLayout{ringCount}.rasterSize(),
                                     site::phaseImage::kRasterSize);
  if (!rasterSizeFits(n)) return PhaseImageResult::DamagedDirectory;
  // All remaining failures are settled here, before the palette changes and the summary appears.
  const std::optional<int16_t> phraster = openPhaseRaster(machine, run, ringCount, n);
  if (!phraster) return PhaseImageResult::DamagedDirectory;
  const RunParameters stored = readSummaryParameters(fields, parametFile, ringCount, n);
  showPhaseImageFrame(machine, stored.summary(), kind, n);
  return drawPhaseCells(machine, *phraster, n, kind) ? PhaseImageResult::Complete
                                                     : PhaseImageResult::Escaped;
}

void drawPhaseMap(Machine& machine, const RunParameters& stored, MapKind kind,
                  const RasterMap& map) {
  SummaryValues summary = stored.summary();
  // The map may have another raster than the stored run, so the summary shows the map's size and
  // the picture area is laid out for the same size.
  summary.n = map.n;
  showPhaseImageFrame(machine, summary, kind, map.n);
  paintMapCells(machine, map, kind);
}

void showPhaseImage(Machine& machine, RunState& run, MapKind kind) {
  askForDataDirectory(machine, run);
  machine.setGraphicsMode();
  machine.clearScreen();
  const MissingFields missing = missingPhaseFields(machine.fileSystem(), run);
  if (missing.any()) abortForMissingFields(machine, missing);
  const PhaseImageResult result = drawStoredPhaseImage(machine, run, kind);
  if (result == PhaseImageResult::DamagedDirectory) reportDamagedDataDirectory(machine);
  // Runs for all three results, because drawStoredPhaseImage leaves its files open. The Enter
  // prompt then follows a complete picture only; after Esc or a damaged directory the method
  // returns without it.
  machine.files().closeAll();
  if (result == PhaseImageResult::Complete) {
    waitForEnterPrompt(machine, cp437("Bildschirm löscht nach <ENTER>"));
  }
}

}  // namespace pk
