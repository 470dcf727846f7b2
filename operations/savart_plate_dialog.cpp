// Bearbeiten > Savartplatte dezentrieren: tilt and azimuth of the Savart plate, always given
// to both of its surfaces so the slab tilts as a whole.
#include "base/cp437.h"
#include "base/number_text.h"
#include "core/optics_data_set.h"
#include "operations/optics_operations.h"
#include "operations/surface_questions.h"
#include "platform/machine.h"
#include "ui/dialogs.h"

namespace pk {

namespace {

constexpr int kRow = 6;
// The values start with their sign cell; typed texts are written one cell further right.
// A new value clears the old one up to the next label or the box's inner edge.
constexpr int kTiltColumn = 19;
constexpr int kTiltEnd = 39;
constexpr int kAzimuthColumn = 50;
constexpr int kAzimuthEnd = 74;

void drawPlateBox(TextScreen& screen, const OpticsDataSet& optics) {
  const int s = optics.savartSurface;
  screen.saveRect(4, 4, 74, 5);
  screen.drawFrameBox(4, 4, 72, 4, kBoxAttr, 4, 1);
  screen.writeText(6, 5, cp437("Dezentrierung der Savartplatte:"), kBoxAttr);
  screen.writeText(6, kRow, "Dez.winkel = ", kBoxAttr);
  screen.writeText(kTiltColumn, kRow, numberToText(degreesOf(optics.dezentr[s].tilt)), kBoxAttr);
  screen.writeText(40, kRow, "Azimut = ", kBoxAttr);
  screen.writeText(kAzimuthColumn, kRow, numberToText(degreesOf(optics.dezentr[s].azimuth)),
                   kBoxAttr);
}

void showTypedValue(TextScreen& screen, int column, int end, const std::string& text) {
  screen.writeText(column, kRow, std::string(end - column + 1, ' '), kBoxAttr);
  screen.writeText(column + 1, kRow, text, kBoxAttr);
}

}  // namespace

void decentreSavartPlate(Machine& machine, OpticsDataSet& optics) {
  if (!requireMeaningfulDataSet(machine, optics)) return;
  TextScreen& screen = machine.text();
  drawPlateBox(screen, optics);
  waitKeyOrTimeout(machine, 2);
  double tiltDegrees = 0;
  double azimuthDegrees = 0;
  do {
    const std::string tilt = inputTextBox(
        machine, cp437("Dezentrierung (Kippung) der Savartplatte [grad], (max.5°):"), 5);
    showTypedValue(screen, kTiltColumn, kTiltEnd, tilt);
    tiltDegrees = textToNumber(tilt);
    const std::string azimuth = inputTextBox(
        machine, cp437("Dezentrierung (Azimut) der Savartplatte [grad], 0° <= Dez. < 360° :"), 5);
    showTypedValue(screen, kAzimuthColumn, kAzimuthEnd, azimuth);
    azimuthDegrees = textToNumber(azimuth);
  } while (!decentrationAllowed(tiltDegrees, azimuthDegrees));
  waitKeyOrTimeout(machine, 3);
  screen.restoreRect(4, 4, 74, 5);
  setPlateTilt(optics, tiltDegrees);
  setPlateAzimuth(optics, azimuthDegrees);
}

}  // namespace pk
