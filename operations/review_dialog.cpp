// Bearbeiten > Optikdaten kontrollieren (mode 0) and Optikdaten verändern (mode 1): the
// user surfaces listed group by group in five boxes, each followed in mode 1 by the change
// of one value of that group.
#include <algorithm>
#include <string_view>

#include "base/cp437.h"
#include "base/number_text.h"
#include "base/text.h"
#include "core/optics_checks.h"
#include "core/optics_data_set.h"
#include "operations/optics_operations.h"
#include "operations/surface_questions.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/menu_engine.h"

namespace pk {

namespace {

constexpr int kTopRow = 4;
constexpr int kRowsPerPage = 18;  // with frame and shadow the box then ends on row 25

// The key selects both the row layout in writeSurfaceRow and the question in changeSurfaceValue. A
// key unknown to them leaves the rows empty and changes nothing. The width covers the frame
// without its shadow.
struct ReviewBox {
  std::string_view key;
  int width;
  std::string_view title;
};

constexpr ReviewBox kBoxes[] = {
    {"sa", 36, "Scheidelabstände vor der Fläche:"},
    {"r", 32, "Krümmungsradien der Flächen:"},
    {"dezentr", 72, "Dezentrierungen:"},
    {"bz", 31, "Brechzahlen vor der Fläche:"},
    {"fh", 34, "Freie Durchmesser der Flächen:"},
};

// Centres the box around column 40: width 36 starts at column 22, width 72 at column 4.
int boxColumn(const ReviewBox& box) {
  return 40 - box.width / 2;
}

void writeSurfaceRow(TextScreen& screen, const OpticsDataSet& optics, std::string_view key, int x,
                     int row, int i) {
  const std::string number = surfaceNumberText(i);
  if (key == "sa") {
    screen.writeText(x + 2, row, "sa(" + number + " ) = ", kBoxAttr);
    screen.writeText(x + 11, row, numberToText(optics.sa[i]), kBoxAttr);
  } else if (key == "r") {
    screen.writeText(x + 2, row, "r(" + number + " ) = ", kBoxAttr);
    // r holds the curvature, the reciprocal of the radius: 0.02 is shown as 50. A plane surface
    // has curvature 0 and gets a word instead of a division by zero.
    screen.writeText(x + 11, row, optics.r[i] == 0 ? "unendlich" : numberToText(1 / optics.r[i]),
                     kBoxAttr);
  } else if (key == "dezentr") {
    screen.writeText(x + 2, row, "Dez.winkel(" + number + " )=", kBoxAttr);
    screen.writeText(x + 18, row, numberToText(degreesOf(optics.dezentr[i].tilt)), kBoxAttr);
    // The azimuth stands at fixed screen columns, not relative to x, so a new width for this box
    // would not move it.
    screen.writeText(40, row, "Azimut(" + number + " )=", kBoxAttr);
    screen.writeText(53, row, numberToText(degreesOf(optics.dezentr[i].azimuth)), kBoxAttr);
  } else if (key == "bz") {
    screen.writeText(x + 2, row, "bz(" + number + " ) = ", kBoxAttr);
    screen.writeText(x + 11, row, numberToText(optics.bz[i]), kBoxAttr);
  } else if (key == "fh") {
    screen.writeText(x + 2, row, "dmr(" + number + " ) = ", kBoxAttr);
    screen.writeText(x + 12, row, numberToText(diameterOf(optics.fh[i])), kBoxAttr);
  }
}

void drawPage(TextScreen& screen, const OpticsDataSet& optics, const ReviewBox& box, int first,
              int last) {
  const int x = boxColumn(box);
  const int rows = last - first + 1;
  // Saves two columns and one row more than the frame, to include the shadow. For 18 rows the
  // frame is 21 high and the saved area 22.
  screen.saveRect(x, kTopRow, box.width + 2, rows + 4);
  screen.drawFrameBox(x, kTopRow, box.width, rows + 3, kBoxAttr, 4, 1);
  screen.writeText(x + 2, kTopRow + 1, cp437(box.title), kBoxAttr);
  for (int i = first; i <= last; ++i) {
    writeSurfaceRow(screen, optics, box.key, x, kTopRow + 2 + (i - first), i);
  }
}

// The rectangle must match the one saved in drawPage: last - first + 5 equals its rows + 4.
void removePage(TextScreen& screen, const ReviewBox& box, int first, int last) {
  screen.restoreRect(boxColumn(box), kTopRow, box.width + 2, last - first + 5);
}

// Shows one box page by page; false when the user ends the review with Escape (mode 0).
bool showBox(Machine& machine, OpticsDataSet& optics, const ReviewBox& box, int16_t mode) {
  // The last nine surfaces are not listed. With nine or fewer in all there is no page, and the box
  // counts as shown.
  const int k = optics.surfaceCount - 9;
  // 20 listed surfaces give the pages 1 to 18 and 19 to 20.
  for (int first = 1; first <= k; first += kRowsPerPage) {
    const int last = std::min(k, first + kRowsPerPage - 1);
    drawPage(machine.text(), optics, box, first, last);
    bool ended = false;
    // The change is offered once per group, while the last page is still visible. Earlier pages
    // only wait for a key.
    if (mode == 1 && last == k) {
      changeSurfaceValue(machine, optics, box.key);
    } else {
      // The key is read before the mode is tested, so mode 1 also waits here, but Escape ends the
      // review only in mode 0.
      ended = machine.readKeyWait() == kEscape && mode == 0;
    }
    // The screen below is restored before the Escape result is acted on; otherwise the box would
    // stay on the screen.
    removePage(machine.text(), box, first, last);
    if (ended) return false;
  }
  return true;
}

// The surface number of a change; 0 when the group is skipped, also for a surface the
// data set does not have.
int askSurfaceToChange(Machine& machine, std::string_view key, int n) {
  const std::string text = inputTextBox(machine, cp437("Änderung an/vor welcher Fläche (Nr.)"), 2);
  int16_t i = 0;
  if (!toInt16(textToNumber(text), i)) return 0;
  // An index belongs to the space before a surface, so the space behind the last one has number n
  // + 1: with 20 surfaces bz accepts 21, the other groups stop at 20. The limit is the full
  // surface count, not the shorter list shown in the box.
  const int highest = key == "bz" ? n + 1 : n;
  return i >= 1 && i <= highest ? i : 0;
}

}  // namespace

void changeSurfaceValue(Machine& machine, OpticsDataSet& optics, std::string_view key) {
  waitKeyOrTimeout(machine, 5);
  // Only j or J goes on; an empty or any other answer leaves the data set unchanged.
  if (lowerCase(inputTextBox(machine, cp437("Änderung (J/N)"), 1)) != "j") return;
  const int i = askSurfaceToChange(machine, key, optics.surfaceCount);
  if (i == 0) return;
  if (key == "sa") {
    optics.sa[i] =
        askVertexDistance(machine, cp437("Abstand vor der Fläche ") + surfaceNumberText(i) + ":");
  } else if (key == "r") {
    optics.r[i] = askCurvature(machine, i);
  } else if (key == "bz") {
    // The check looks at the numeric value alone and ignores the text that was typed.
    optics.bz[i] = askRefractiveIndex(
        machine, i, [](const std::string&, double value) { return refractiveIndexAllowed(value); });
  } else if (key == "dezentr") {
    askDecentration(machine, i, optics.dezentr[i].tilt, optics.dezentr[i].azimuth);
  } else if (key == "fh") {
    optics.fh[i] = askSquaredHalfDiameter(machine, i);
  }
}

// Escape in one box also skips all boxes after it.
void reviewDataSet(Machine& machine, OpticsDataSet& optics, int16_t mode) {
  if (!requireMeaningfulDataSet(machine, optics)) return;
  for (const ReviewBox& box : kBoxes) {
    if (!showBox(machine, optics, box, mode)) return;
  }
}

}  // namespace pk
