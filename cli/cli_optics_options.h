#pragma once
// The optics and grid options that the commands tracing a bundle share (run, detector): the
// data set from --fixed or --opt FILE with its --tilt, --plate-tilt and --plate-azimuth, and
// the grid, each value checked by the rule of its dialog, refused as a BadArgument.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "core/bundle_grid.h"
#include "core/optics_data_set.h"
#include "core/run_arguments.h"

namespace pk {

class DataFields;

// One --tilt SURFACE:DEG:AZIMUTH, as given.
struct SurfaceTilt {
  std::string text;
  int16_t surface = 0;
  double tilt = 0;
  double azimuth = 0;
};

// The data set and the grid a command traces.
struct TraceRequest {
  bool fixed = false;
  std::string optFile;
  double radius = 0;       // as given; the run keeps bundleRadiusOf(radius)
  std::string radiusText;  // as given
  int16_t rings = 0;
  int16_t outer = 0;
  int16_t mirror = 0;
  std::vector<SurfaceTilt> tilts;        // applied in their order, before the plate's
  std::optional<std::string> plateTilt;  // none: the data set's
  std::optional<std::string> plateAzimuth;
};

// An option that takes a value: its name, the word the synopsis writes for its value, what
// it is, and whether the command needs it.
struct ValuedOption {
  const char* name;
  const char* value;
  const char* help;
  bool required;
};
template <size_t N>
void addValuedOptions(CLI::App& options, const ValuedOption (&valued)[N]) {
  for (const ValuedOption& option : valued) {
    options.add_option(option.name, option.help)
        ->type_name(option.value)
        ->required(option.required);
  }
}

// --fixed, --opt, --radius, --rings, --outer, --mirror, --plate-tilt, --plate-azimuth and
// --tilt.
void declareTraceOptions(CLI::App& options);

// A finite number written out whole, or nothing.
std::optional<double> parseNumber(const std::string& text);
void require(const Fault& fault);
int16_t parseWholeNumber(const std::string& option, const std::string& text);
double parseDegrees(const std::string& option, const std::string& text);
// SURFACE:DEG:AZIMUTH; the values are checked against the data set later.
SurfaceTilt parseSurfaceTilt(const std::string& text);

// --fixed or --opt (one of them), the grid, the tilts and the plate's angles of the parsed
// line, each checked as far as it can be without the data set.
TraceRequest parseTraceRequest(const CommandLine& line);
// The data set the request names, decentred as it asks.
OpticsDataSet loadOptics(DataFields& fields, const TraceRequest& request);
void applyDecentrations(const TraceRequest& request, OpticsDataSet& optics);
// The grid the request asks for, with the radius as the run keeps it.
BundleGrid requestedGrid(const TraceRequest& request);
// The radius, the grid's capacity and the mirror against the data set.
void checkAgainstOptics(const TraceRequest& request, const OpticsDataSet& optics);

}  // namespace pk
