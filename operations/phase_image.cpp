#include "operations/phase_image.h"

#include <array>
#include <cmath>
#include <optional>

#include "base/angles.h"
#include "base/cp437.h"
#include "core/data_field.h"
#include "core/phase_raster.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"
#include "operations/data_directory.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/raster_picture.h"
#include "ui/summary_block.h"

namespace pk {
namespace {

constexpr std::array<std::array<uint8_t, 3>, 16> kPhasePalette = {{
    {0, 0, 0},
    {0, 0, 63},
    {0, 0, 54},
    {0, 0, 45},
    {0, 0, 36},
    {0, 0, 27},
    {0, 0, 18},
    {0, 0, 12},
    {0, 9, 0},
    {0, 18, 0},
    {0, 27, 0},
    {0, 36, 0},
    {0, 45, 0},
    {0, 54, 0},
    {0, 63, 0},
    {63, 63, 63},
}};

// Site numbers of the phase image.
constexpr int16_t kSiteRasterSize = 82;
constexpr int16_t kSiteRingCount = 87;
constexpr int16_t kSiteRadius = 89;
constexpr int16_t kSiteOuter = 90;
constexpr int16_t kSiteRays = 91;
constexpr int16_t kSiteMirror = 92;
constexpr int16_t kSiteHalfEdge = 93;
constexpr int16_t kSiteSystem = 94;
constexpr int16_t kSiteCell = 95;

void setPhasePalette(GraphicsScreen& graphics) {
  for (int k = 0; k < 16; ++k) {
    graphics.setPalette(k, kPhasePalette[k][0], kPhasePalette[k][1], kPhasePalette[k][2]);
  }
}

void writeLegend(Machine& machine, int32_t mode) {
  machine.printLine("");
  machine.printLine(cp437("Farben:"));
  if (mode == kTotalPhaseImage) {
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
  const ParametLayout at{ringCount};
  RunParameters p;
  p.ringCount = static_cast<int16_t>(ringCount);
  p.rasterSize = n;
  p.bundleRadius = static_cast<float>(
      readRunParameter(fields, parametFile, ParametLayout::radius(), kSiteRadius));
  p.outerRasterCount = static_cast<int16_t>(
      readRunParameter(fields, parametFile, ParametLayout::outer(), kSiteOuter));
  p.totalRays = readRunParameter(fields, parametFile, at.totalRays(), kSiteRays);
  p.reflectingSurface =
      static_cast<int16_t>(readRunParameter(fields, parametFile, at.mirror(), kSiteMirror));
  p.receiverHalfEdge = readRunParameter(fields, parametFile, at.halfEdge(), kSiteHalfEdge);
  p.systemNumber = readRunParameter(fields, parametFile, at.system(), kSiteSystem);
  return p;
}

// phraster.dat, built first when it is missing; nothing when paramet.dat counts rays that the
// per-ray fields cannot hold (before anything is built).
std::optional<int16_t> openPhaseRaster(Machine& machine, const RunState& run, int32_t ringCount,
                                       int32_t n) {
  DataFields& fields = machine.dataFields();
  if (hasDataField(machine.fileSystem(), run, kPhrasterField)) {
    return fields.open(dataFieldPath(run, kPhrasterField), kFourByteRecords);
  }
  const PhaseRasterSource source = readPhaseRasterSource(fields, run, ringCount);
  if (!perRayFieldsHoldRays(machine.fileSystem(), run, source.totalRays)) return std::nullopt;
  machine.printLine("");
  machine.printLine(cp437("* * * * *  P h a s e n r a s t e r  w i r d  e r z e u g t  * * * * *"));
  return buildPhaseRaster(fields, run, source, n);
}

int phaseColour(int32_t mode, float v) {
  return mode == kTotalPhaseImage ? totalPhaseColour(v) : moduloPhaseColour(v);
}

// False when Esc stopped the drawing.
bool drawPhaseCells(Machine& machine, int16_t phraster, int32_t n, int32_t mode) {
  GraphicsScreen& graphics = machine.graphics();
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      const float v = machine.dataFields().readSingle2D(phraster, n, i, j, kSiteCell);
      const int colour = phaseColour(mode, v);
      if (colour != kUndrawn) paintRasterCell(graphics, i, j, colour);
      if (escapeWhileDrawing(machine)) return false;
    }
  }
  return true;
}

}  // namespace

PhaseImageResult drawStoredPhaseImage(Machine& machine, RunState& run, int32_t mode) {
  DataFields& fields = machine.dataFields();
  run.parametFile = fields.open(dataFieldPath(run, kParametField), kFourByteRecords);
  const int16_t parametFile = run.parametFile;
  const int32_t ringCount =
      readRunParameter(fields, parametFile, ParametLayout::rings(), kSiteRingCount);
  const int64_t parametBytes = machine.fileSystem().fileSize(dataFieldPath(run, kParametField));
  if (!ringCountFits(ringCount, parametBytes)) return PhaseImageResult::DamagedDirectory;
  const int32_t n =
      readRunParameter(fields, parametFile, ParametLayout{ringCount}.rasterSize(), kSiteRasterSize);
  if (!rasterSizeFits(n)) return PhaseImageResult::DamagedDirectory;
  const std::optional<int16_t> phraster = openPhaseRaster(machine, run, ringCount, n);
  if (!phraster) return PhaseImageResult::DamagedDirectory;
  const RunParameters stored = readSummaryParameters(fields, parametFile, ringCount, n);
  GraphicsScreen& graphics = machine.graphics();
  setPhasePalette(graphics);
  machine.clearScreen();
  printComputationSummary(machine, stored.summary());
  writeLegend(machine, mode);
  setUpRasterPicture(graphics, n);
  return drawPhaseCells(machine, *phraster, n, mode) ? PhaseImageResult::Complete
                                                     : PhaseImageResult::Escaped;
}

void showPhaseImage(Machine& machine, RunState& run, int32_t mode) {
  askForDataDirectory(machine, run);
  machine.setGraphicsMode();
  machine.clearScreen();
  const MissingFields missing = missingPhaseFields(machine.fileSystem(), run);
  if (missing.any()) abortForMissingFields(machine, missing);
  const PhaseImageResult result = drawStoredPhaseImage(machine, run, mode);
  if (result == PhaseImageResult::DamagedDirectory) reportDamagedDataDirectory(machine);
  machine.files().closeAll();
  if (result == PhaseImageResult::Complete) {
    waitForEnterPrompt(machine, cp437("Bildschirm löscht nach <ENTER>"));
  }
}

}  // namespace pk
