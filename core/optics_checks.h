#pragma once
// What a value of the optics data set may be: the dialogs ask again until a typed value
// passes, and an optics data file whose values do not all pass is no optics data file. Each
// rule is on the value as the data set holds it (curvature, squared half diameter, radians),
// so a typed value passes when what it becomes does.
#include <cstdint>
#include <optional>

namespace pk {

struct OpticsDataSet;

// A tilt and its azimuth as a data set keeps them: any finite angles. Only the dialogs hold
// typed angles to their ranges (decentrationAllowed); a file or a script brings what it holds.
bool decentrationKept(double tilt, double azimuth);
// A vertex distance: finite and not 0.
bool vertexDistanceAllowed(double sa);
// A curvature (0 for a plane surface): finite.
bool curvatureAllowed(double r);
// A refractive index: finite and not 0, as a change may set it.
bool refractiveIndexAllowed(double bz);
// A refractive index typed into a new data set: finite and at least 1.
bool enteredRefractiveIndexAllowed(double bz);
// A squared half free diameter: finite and above 0.
bool squaredHalfDiameterAllowed(double fh);
// A radius as typed (never 0) whose curvature passes too (a tiny one would become infinite).
bool typedRadiusAllowed(double radius);
// A free diameter as typed (above 0) whose squared half passes too (a huge one would become
// infinite, a tiny one 0).
bool typedFreeDiameterAllowed(double diameter);
// The system number of a value: its nearest 32-bit integer, never 0.
std::optional<int32_t> systemNumberOf(double value);
// The last surface of the focusing objective: the nearest integer from 0 up to the number
// of user surfaces, so that a reflecting surface can still be chosen behind it.
std::optional<int16_t> focusLastSurfaceOf(double value, int userSurfaces);
// The Savart plate lies between its surface and the next one, both in the data set.
bool savartSurfaceAllowed(int savartSurface, int surfaceCount);

// Every value of a data set of at least 10 surfaces by the rules above, and the values no
// dialog asks for finite.
bool opticsValuesAllowed(const OpticsDataSet& optics);

}  // namespace pk
