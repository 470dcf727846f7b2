// Bearbeiten > Optikdaten neu, second step: the user types a whole optical system question
// by question; the nine system surfaces are appended.
#include <optional>

#include "base/cp437.h"
#include "base/number_text.h"
#include "core/optics_checks.h"
#include "core/optics_data_set.h"
#include "operations/optics_operations.h"
#include "operations/surface_questions.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/main_screen.h"

namespace pk {

namespace {

// The number of user surfaces, or 0 when the answer is empty (the dialog is abandoned).
int16_t askSurfaceCount(Machine& machine) {
  const std::string prompt =
      cp437("Anzahl der optischen Flächen (ohne Systemflächen, mit Fok.objektiv) :");
  // Only an empty answer abandons the dialog. A typed 0 fails the test k >= 1 and is asked again,
  // so the returned 0 stays unambiguous.
  for (;;) {
    const std::string text = inputTextBox(machine, prompt, 2);
    if (text.empty()) return 0;
    int16_t k = 0;
    if (toInt16(textToNumber(text), k) && k >= 1) return k;
  }
}

// An empty name is refused, so from here on the dialog can no longer be abandoned by an empty
// answer.
std::string askName(Machine& machine) {
  for (;;) {
    std::string name = inputTextBox(machine, cp437("Name des Datensatzes (max. 11 Zeichen) :"), 11);
    if (!name.empty()) return name;
  }
}

int32_t askSystemNumber(Machine& machine) {
  for (;;) {
    const std::string text = inputTextBox(machine, cp437("Systemnummer (max. 9 Zahlen) :"), 9);
    if (const std::optional<int32_t> number = systemNumberOf(textToNumber(text))) return *number;
  }
}

int16_t askFocusLastSurface(Machine& machine, int16_t k) {
  for (;;) {
    const std::string text =
        inputTextBox(machine, cp437("Nummer der letzen Fläche des Fokusierobjektives:"), 1);
    // The surface count k goes into the check, which is why it has to be known before this
    // question.
    if (const std::optional<int16_t> f = focusLastSurfaceOf(textToNumber(text), k)) return *f;
  }
}

// The text parameter is unnamed because only the number matters; it is there to fit the check that
// askRefractiveIndex takes.
bool indexAtLeastOne(const std::string&, double value) {
  return enteredRefractiveIndexAllowed(value);
}

}  // namespace

void enterDataSet(Machine& machine, OpticsDataSet& optics) {
  const int16_t k = askSurfaceCount(machine);
  // Abandoning resets just the name and the surface count; the other fields keep their former
  // values.
  if (k == 0) {
    optics.dataSetName = "keiner";
    showDataSetName(machine, optics.dataSetName);
    optics.surfaceCount = 0;
    return;
  }
  optics.dataSetName = askName(machine);
  showDataSetName(machine, optics.dataSetName);
  optics.systemNumber = askSystemNumber(machine);
  optics.focusLastSurface = askFocusLastSurface(machine, k);

  optics.wavelength = 0.0006328;
  // Places the Savart surface third among the system surfaces, which follow the user's k: for k =
  // 5 it is number 8 of 14.
  optics.savartSurface = static_cast<int16_t>(k + 3);
  optics.receiverHalfEdge = 120;
  optics.surfaceCount = static_cast<int16_t>(k + 9);
  // Needs the new surfaceCount and must precede the loops below, which write elements 1 to k of
  // the arrays.
  resizeSurfaceArrays(optics);

  // Each property is asked for all user surfaces before the next property begins.
  for (int i = 1; i <= k; ++i) {
    optics.sa[i] = askVertexDistance(
        machine, cp437("Scheitelabstand vor der Fläche [mm]") + surfaceNumberText(i) + ":");
  }
  for (int i = 1; i <= k; ++i) optics.r[i] = askCurvature(machine, i);
  for (int i = 1; i <= k; ++i) {
    askDecentration(machine, i, optics.dezentr[i].tilt, optics.dezentr[i].azimuth);
  }
  optics.ordinaryIndex = 1.54295;
  optics.extraordinaryIndex = 1.55202;
  for (int i = 1; i <= k; ++i) optics.bz[i] = askRefractiveIndex(machine, i, indexAtLeastOne);
  for (int i = 1; i <= k; ++i) optics.fh[i] = askSquaredHalfDiameter(machine, i);
  // Runs last, once the entries 1 to k are complete; k tells it where the user surfaces end.
  fillSystemSurfaces(optics, k);
}

}  // namespace pk
