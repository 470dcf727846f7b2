#pragma once
// The surface questions the entry and change dialogs share, and the conversions between
// what the user types and sees (radius, diameter, degrees) and what the data set holds
// (curvature, squared half diameter, radians).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pk {

class Machine;

// A surface number as prompts and labels show it: one leading blank, no trailing one.
std::string surfaceNumberText(int surface);

// Asks in the input box until accepted(text, value) holds, value being the typed number.
using AnswerRule = std::function<bool(const std::string& text, double value)>;
double askNumberUntil(Machine& machine, std::string_view prompt, int16_t maxLength,
                      const AnswerRule& accepted);

double curvatureOfRadius(double radius);
double squaredHalfDiameter(double diameter);
double diameterOf(double squaredHalf);
double degreesOf(double radians);

// Tilt at most 5 degrees, azimuth in 0 <= azimuth < 360 degrees.
bool decentrationAllowed(double tiltDegrees, double azimuthDegrees);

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
