#pragma once
// The surface questions the entry and change dialogs share, and the conversions between
// what the user types and sees (radius, diameter, degrees) and what the data set holds
// (curvature, squared half diameter, radians).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/optics_data_set.h"

namespace pk {

class Machine;

// True when the data set has at least 10 surfaces; otherwise bell and the message box.
bool requireMeaningfulDataSet(Machine& machine, const OpticsDataSet& optics);

// A surface number as prompts and labels show it: one leading blank, no trailing one.
std::string surfaceNumberText(int surface);

// Asks in the input box until accepted(text, value) holds, value being the typed number.
using AnswerRule = std::function<bool(const std::string& text, double value)>;
double askNumberUntil(Machine& machine, std::string_view prompt, int16_t maxLength,
                      const AnswerRule& accepted);

// The radius question ("u" for a plane surface); returns the curvature.
double askCurvature(Machine& machine, int surface);
// Tilt and azimuth asked as a pair until both are allowed; returned in radians.
void askDecentration(Machine& machine, int surface, double& tilt, double& azimuth);
// The free diameter question (above 0); returns the squared half diameter.
double askSquaredHalfDiameter(Machine& machine, int surface);
// The refractive index question; the entry and change dialogs accept different values.
double askRefractiveIndex(Machine& machine, int surface, const AnswerRule& accepted);
// A vertex distance question (never 0); the two dialogs word it differently.
double askVertexDistance(Machine& machine, const std::string& prompt);

}  // namespace pk
