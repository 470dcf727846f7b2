/*
 * Draws the phase differences of a stored run as coloured cells, either as total values in steps
 * of 4 or reduced modulo 2 pi. drawStoredPhaseImage checks paramet.dat, opens phraster.dat or has
 * buildPhaseRaster make it from the per-ray fields, prints summary and legend, and colours cell by
 * cell through one of the two colour functions. These return entries of kPhasePalette, so the
 * table and the functions must agree. missingPhaseFields has to find nothing before the drawing
 * starts, and the caller closes the files afterwards.
 */
#include "images/phase_image.h"

#include <array>
#include <cmath>
#include <optional>

#include "app/program_state.h"
#include "fields/data_directory.h"
#include "fields/data_field.h"
#include "images/phase_reduction.h"
#include "images/raster_picture.h"
#include "images/run_parameters.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "trace/computation_summary.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

constexpr int kFourByteRecords = 4;
constexpr int kUndrawn = -1;
constexpr float kNearZero = 0.1f;

// Entries 1 to 7 run from bright to dark blue and 8 to 14 from dark to bright green, so in both
// images the colour of a class is brighter the further it lies from zero. Entry 0 is black; the
// colour functions do not return 15, the white one.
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

struct PhaseClass {
  float from;
  float to;
};

// Classes 1 .. 14 of the modulo image, tried in this order (class 3 overlaps class 2).
constexpr std::array<PhaseClass, 14> kModuloClasses = {{
    {-3.1415927f, -2.693f},
    {-2.692f, -2.244f},
    {-2.643f, -1.795f},
    {-1.794f, -1.346f},
    {-1.345f, -0.896f},
    {-0.895f, -0.449f},
    {-0.448f, -0.1f},
    {0.1f, 0.449f},
    {0.45f, 0.896f},
    {0.897f, 1.346f},
    {1.347f, 1.795f},
    {1.796f, 2.244f},
    {2.245f, 2.693f},
    {2.694f, 3.1415927f},
}};

// file is the name on disk that is looked up and opened; shownAs appears only in the message about
// missing fields.
struct PerRayField {
  const char* file;
  const char* shownAs;
};

// buildPhaseRaster relies on this order: index 0 is read as the x coordinate, 1 as y and 2 as the
// phase difference.
constexpr std::array<PerRayField, 3> kPerRayFields = {
    {{"xkoord_.dat", "xkoord.dat"}, {"ykoord_.dat", "ykoord.dat"}, {"delta__.dat", "delta.dat"}}};

// Site numbers of showPhaseImage and buildPhaseRaster.
constexpr int16_t kSiteRasterSize = 82;
constexpr int16_t kSiteRingCount = 87;
constexpr int16_t kSiteRadius = 89;
constexpr int16_t kSiteOuter = 90;
constexpr int16_t kSiteRays = 91;
constexpr int16_t kSiteMirror = 92;
constexpr int16_t kSiteHalfEdge = 93;
constexpr int16_t kSiteSystem = 94;
constexpr int16_t kSiteCell = 95;
constexpr int16_t kSiteCreate = 96;
constexpr int16_t kSiteBuildRays = 97;
constexpr int16_t kSiteBuildHalfEdge = 98;
constexpr int16_t kSiteX = 99;
constexpr int16_t kSiteY = 100;
constexpr int16_t kSiteDelta = 101;
constexpr int16_t kSiteWriteCell = 102;

float readSingle(Machine& machine, int16_t file, int32_t element, int16_t site) {
  float value = 0;
  reportFieldError(machine, readFieldSingle(machine, file, element, value), site);
  return value;
}

// The raster index of a coordinate inside the receiver, or 0 when |u| >= a.
int32_t phaseCellIndex(float u, double a, double w) {
  // The negated test drops NaN as well as coordinates on or beyond the edge. With a = 10 and n = 5
  // the spacing w is 5, so u = -3 gives 7 / 5 = 1.4, rounded to 1, and index 2. Inside the edge
  // the quotient stays between 0 and n - 1, so the index stays within 1 .. n.
  if (!(std::fabs(u) < a)) return 0;
  return static_cast<int32_t>(std::nearbyint((u + a) / w)) + 1;
}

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
RunParameters readSummaryParameters(Machine& machine, int16_t parametFile, int32_t ringCount,
                                    int32_t n) {
  // From N + 4 on the element numbers shift with the ring count, so ringCount must have passed
  // ringCountFits before it is used here.
  RunParameters p;
  p.ringCount = static_cast<int16_t>(ringCount);
  p.rasterSize = n;
  p.bundleRadius = static_cast<float>(readRunParameter(machine, parametFile, 1, kSiteRadius));
  p.outerRasterCount = static_cast<int16_t>(readRunParameter(machine, parametFile, 3, kSiteOuter));
  p.totalRays = readRunParameter(machine, parametFile, ringCount + 4, kSiteRays);
  p.reflectingSurface =
      static_cast<int16_t>(readRunParameter(machine, parametFile, ringCount + 5, kSiteMirror));
  p.receiverHalfEdge = readRunParameter(machine, parametFile, ringCount + 6, kSiteHalfEdge);
  p.systemNumber = readRunParameter(machine, parametFile, ringCount + 8, kSiteSystem);
  return p;
}

int16_t openPhaseRaster(Machine& machine, ProgramState& state, int32_t ringCount, int32_t n) {
  // The raster is built only once: a phraster.dat that exists is used as it is, without a look at
  // the per-ray fields.
  if (hasDataField(machine, state, "phraster.dat")) {
    return openDataField(machine, dataFieldPath(state, "phraster.dat"), kFourByteRecords);
  }
  return buildPhaseRaster(machine, state, ringCount, n);
}

int phaseColour(int32_t mode, float v) {
  return mode == kTotalPhaseImage ? totalPhaseColour(v) : moduloPhaseColour(v);
}

// False when Esc stopped the drawing.
bool drawPhaseCells(Machine& machine, int16_t phraster, int32_t n, int32_t mode) {
  GraphicsScreen& graphics = machine.graphics();
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      float v = 0;
      reportFieldError(machine, readFieldSingle2D(machine, phraster, n, i, j, v), kSiteCell);
      const int colour = phaseColour(mode, v);
      // kUndrawn is no palette entry and must not reach paintRasterCell; the cell keeps what
      // setUpRasterPicture left there.
      if (colour != kUndrawn) paintRasterCell(graphics, i, j, colour);
      if (escapeWhileDrawing(machine)) return false;
    }
  }
  return true;
}

// A value between two classes takes the class whose bound is nearer (the lower on a tie).
int nearestModuloClass(float v) {
  // For v = 0.4496 class 8 ends 0.0006 away and class 9 begins 0.0004 away, so the result is 9.
  int best = 0;
  double bestDistance = INFINITY;
  for (size_t k = 0; k < kModuloClasses.size(); ++k) {
    const double distance = std::fmin(std::fabs(double{v} - kModuloClasses[k].from),
                                      std::fabs(double{v} - kModuloClasses[k].to));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(k) + 1;
    }
  }
  return best;
}

}  // namespace

// Rounding v / 4 - 0.5 gives one class for every 4 units on each side of zero: v = 2 gives 0 and
// entry 8, v = -2 gives -1 and entry 7, and v = 25 gives 5.75, rounded to 6, and entry 14.
int totalPhaseColour(float v) {
  // Written as a negation so that NaN stays undrawn too.
  if (!(std::fabs(v) > kNearZero)) return kUndrawn;
  // In 64 bits v / 4 - 0.5 is exact, so a v just inside a class bound stays in its class.
  const double c = std::nearbyint(v / 4.0 - 0.5) + 8;
  // Values beyond about 28 on either side turn black. The test is made on the double, so an
  // infinite or huge value never reaches the cast to int.
  if (c > 14 || c < 1) return 0;
  return static_cast<int>(c);
}

int moduloPhaseColour(float v) {
  const std::optional<float> reduced = reduceModuloTwoPi(v);
  if (!reduced) return kUndrawn;
  v = *reduced;
  if (std::fabs(v) <= kNearZero) return kUndrawn;
  // The first match wins: -2.5 lies in classes 2 and 3 and takes 2.
  for (size_t k = 0; k < kModuloClasses.size(); ++k) {
    if (kModuloClasses[k].from <= v && v <= kModuloClasses[k].to) return static_cast<int>(k) + 1;
  }
  // The class bounds leave narrow gaps, such as the one from 0.449 to 0.45, and a value inside a
  // gap matches no class above.
  return nearestModuloClass(v);
}

MissingFields missingPhaseFields(Machine& machine, const ProgramState& state) {
  MissingFields missing;
  // A directory without phraster.dat still counts as complete when all three per-ray fields are
  // there, since the raster can be built from them. Otherwise phraster.dat is named once in files,
  // ahead of the first per-ray field that is missing.
  if (!hasDataField(machine, state, "phraster.dat")) {
    for (const PerRayField& field : kPerRayFields) {
      if (hasDataField(machine, state, field.file)) continue;
      if (missing.files.empty()) missing.files.push_back("phraster.dat");
      missing.files.push_back(field.file);
      missing.lines.push_back(cp437("Fehlende Datenfelder ") + field.shownAs +
                              cp437(" und phraster.dat"));
    }
  }
  if (!hasDataField(machine, state, "paramet.dat")) {
    missing.files.push_back("paramet.dat");
    missing.lines.push_back(cp437("Fehlendes Datenfeld paramet.dat"));
  }
  return missing;
}

// Needs paramet.dat open under state.run.parametFile, and a ringCount and n that the caller has
// already checked, since they set the element numbers and the size of the new file.
int16_t buildPhaseRaster(Machine& machine, ProgramState& state, int32_t ringCount, int32_t n) {
  machine.printLine("");
  machine.printLine(cp437("* * * * *  P h a s e n r a s t e r  w i r d  e r z e u g t  * * * * *"));
  int16_t phraster = 0;
  reportFieldError(
      machine, createDataField(machine, dataFieldPath(state, "phraster.dat"), "!", n, n, phraster),
      kSiteCreate);
  const int16_t parametFile = state.run.parametFile;
  const int32_t totalRays = readRunParameter(machine, parametFile, ringCount + 4, kSiteBuildRays);
  const double a = readRunParameter(machine, parametFile, ringCount + 6, kSiteBuildHalfEdge);
  std::array<int16_t, 3> perRay{};
  for (size_t f = 0; f < kPerRayFields.size(); ++f) {
    perRay[f] =
        openDataField(machine, dataFieldPath(state, kPerRayFields[f].file), kFourByteRecords);
  }
  // n cells span n - 1 steps, so the centres of the first and last cells lie on the edges -a and
  // a.
  const double w = 2 * a / (n - 1);
  // Record k belongs to the same ray in all three files. A ray outside the receiver is skipped
  // before its remaining fields are read, and where several rays fall into one cell the last one
  // written stays.
  for (int32_t k = 1; k <= totalRays; ++k) {
    const int32_t ix = phaseCellIndex(readSingle(machine, perRay[0], k, kSiteX), a, w);
    if (ix == 0) continue;
    const int32_t iy = phaseCellIndex(readSingle(machine, perRay[1], k, kSiteY), a, w);
    if (iy == 0) continue;
    const float d = readSingle(machine, perRay[2], k, kSiteDelta);
    reportFieldError(machine, writeFieldSingle2D(machine, phraster, n, ix, iy, d), kSiteWriteCell);
  }
  for (const int16_t file : perRay) machine.files().close(file);
  return phraster;
}

PhaseImageResult drawStoredPhaseImage(Machine& machine, ProgramState& state, int32_t mode) {
  state.run.parametFile =
      openDataField(machine, dataFieldPath(state, "paramet.dat"), kFourByteRecords);
  const int16_t parametFile = state.run.parametFile;
  const int32_t ringCount = readRunParameter(machine, parametFile, 2, kSiteRingCount);
  const int64_t parametBytes = machine.fileSystem().fileSize(dataFieldPath(state, "paramet.dat"));
  // The order of the checks matters: ringCount has to fit before it serves as the offset of
  // element N + 7, and n has to fit before a raster of n by n cells is created or read.
  if (!ringCountFits(ringCount, parametBytes)) return PhaseImageResult::DamagedDirectory;
  const int32_t n = readRunParameter(machine, parametFile, ringCount + 7, kSiteRasterSize);
  if (!rasterSizeFits(n)) return PhaseImageResult::DamagedDirectory;
  const int16_t phraster = openPhaseRaster(machine, state, ringCount, n);
  const RunParameters stored = readSummaryParameters(machine, parametFile, ringCount, n);
  GraphicsScreen& graphics = machine.graphics();
  setPhasePalette(graphics);
  // Clearing comes after openPhaseRaster, as the notice that buildPhaseRaster prints would
  // otherwise remain on the screen with the summary.
  machine.clearScreen();
  printComputationSummary(machine, stored.summary());
  writeLegend(machine, mode);
  setUpRasterPicture(graphics, n);
  return drawPhaseCells(machine, phraster, n, mode) ? PhaseImageResult::Complete
                                                    : PhaseImageResult::Escaped;
}

void showPhaseImage(Machine& machine, ProgramState& state, int32_t mode) {
  askForDataDirectory(machine, state);
  machine.setGraphicsMode();
  machine.clearScreen();
  const MissingFields missing = missingPhaseFields(machine, state);
  if (missing.any()) abortForMissingFields(machine, missing);
  const PhaseImageResult result = drawStoredPhaseImage(machine, state, mode);
  if (result == PhaseImageResult::DamagedDirectory) reportDamagedDataDirectory(machine);
  machine.files().closeAll();
  // Only a finished picture waits for Enter; after Esc the function returns at once, with the
  // files already closed.
  if (result == PhaseImageResult::Complete) {
    waitForEnterPrompt(machine, cp437("Bildschirm löscht nach <ENTER>"));
  }
}

}  // namespace pk
