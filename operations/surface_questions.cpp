/*
 * Puts the questions about one surface to the user and turns the answers into what the data set
 * holds. The ask functions build a prompt and pass it with a rule to askNumberUntil, which alone
 * talks to the input box; then they convert the accepted number where the data set uses another
 * form. requireMeaningfulDataSet is a separate guard whose false result tells the caller to stop.
 */
#include "operations/surface_questions.h"

#include <cmath>

#include "base/angles.h"
#include "base/cp437.h"
#include "base/number_text.h"
#include "core/optics_checks.h"
#include "core/optics_data_set.h"
#include "platform/machine.h"
#include "ui/dialogs.h"

namespace pk {

namespace {

constexpr int16_t kValueLength = 10;

bool vertexDistanceAnswer(const std::string&, double value) {
  return vertexDistanceAllowed(value);
}

}  // namespace

bool requireMeaningfulDataSet(Machine& machine, const OpticsDataSet& optics) {
  if (isUsableDataSet(optics)) return true;
  machine.bell();
  showMessageBox(machine, cp437("kein sinnvoller Datensatz vorhanden"), 1.5f);
  return false;
}

std::string surfaceNumberText(int surface) {
  return numberToText(static_cast<int32_t>(surface));
}

// The only ways out are an accepted answer or an exception from the input box. The rule gets the
// text beside the number, so it can accept an answer that isn't a number.
double askNumberUntil(Machine& machine, std::string_view prompt, int16_t maxLength,
                      const AnswerRule& accepted) {
  for (;;) {
    const std::string text = inputTextBox(machine, prompt, maxLength);
    const double value = textToNumber(text);
    if (accepted(text, value)) return value;
  }
}

double askCurvature(Machine& machine, int surface) {
  const std::string prompt =
      cp437("Krümmungradius der Fläche (u für unendlich) [mm]") + surfaceNumberText(surface) + ":";
  // "u" passes by its text alone, whatever number it converts to, and that number goes on to
  // curvatureOfRadius.
  const double radius =
      askNumberUntil(machine, prompt, kValueLength, [](const std::string& text, double value) {
        return text == "u" || typedRadiusAllowed(value);
      });
  return curvatureOfRadius(radius);
}

void askDecentration(Machine& machine, int surface, double& tilt, double& azimuth) {
  const std::string number = surfaceNumberText(surface);
  const std::string tiltPrompt =
      cp437("Dezentrierung (Kippung) der Fläche") + number + cp437(" [grad], (max.5°):");
  const std::string azimuthPrompt =
      cp437("Dezentrierung (Azimut) der Fläche") + number + cp437(" [grad], 0 <= Dez. < 360 :");
  // Single answers are not judged here because the pair is checked together below: a refused
  // azimuth asks for the tilt again too.
  const AnswerRule anything = [](const std::string&, double) { return true; };
  double tiltDegrees = 0;
  double azimuthDegrees = 0;
  do {
    tiltDegrees = askNumberUntil(machine, tiltPrompt, kValueLength, anything);
    azimuthDegrees = askNumberUntil(machine, azimuthPrompt, kValueLength, anything);
  } while (!decentrationAllowed(tiltDegrees, azimuthDegrees));
  // The caller's values stay untouched until the pair has passed; 5 degrees then become about
  // 0.0873.
  tilt = tiltDegrees * kDegree;
  azimuth = azimuthDegrees * kDegree;
}

double askSquaredHalfDiameter(Machine& machine, int surface) {
  const std::string prompt =
      cp437("freier Durchmesser der Fläche") + surfaceNumberText(surface) + ":";
  const double diameter = askNumberUntil(
      machine, prompt, kValueLength,
      [](const std::string&, double value) { return typedFreeDiameterAllowed(value); });
  return squaredHalfDiameter(diameter);
}

double askRefractiveIndex(Machine& machine, int surface, const AnswerRule& accepted) {
  const std::string prompt = cp437("Brechzahl vor der Fläche ") + surfaceNumberText(surface) + ":";
  return askNumberUntil(machine, prompt, kValueLength, accepted);
}

double askVertexDistance(Machine& machine, const std::string& prompt) {
  return askNumberUntil(machine, prompt, kValueLength, vertexDistanceAnswer);
}

}  // namespace pk
