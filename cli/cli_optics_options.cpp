/*
 * Turns the optics and grid words of a command line into a TraceRequest, and the request into a
 * data set and a grid. Checking has two stages: parseTraceRequest tests what the text alone can
 * show, while applyDecentrations and checkAgainstOptics need the data set from loadOptics, so they
 * come after it. The checks in core return a Fault, and require turns one that is set into a
 * BadArgument, so callers have a single exception to catch for bad values.
 */
#include "cli/cli_optics_options.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/bundle_grid.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_checks.h"
#include "core/optics_file.h"

namespace pk {
namespace {

// The last value of a row tells whether CLI11 demands the option. --opt is not marked as required
// because --fixed can take its place; parseTraceRequest sees to it that exactly one of them is
// given.
constexpr ValuedOption kTraceOptions[] = {
    {"--opt", "FILE", "use the optics data file FILE", false},
    {"--radius", "R", "radius of the input bundle in mm, from 0.1 to the free radius of surface 1",
     true},
    {"--rings", "N", "rings the radius is divided into, at least 1", true},
    {"--outer", "M", "points on the outer circle: 16, 32, 64, 128, 256, 512 or 1024", true},
    {"--mirror", "m",
     "the reflecting surface, from the objective's last surface + 1 to the surface count - 8",
     true},
    {"--plate-tilt", "DEG", "tilt the Savart plate by DEG degrees", false},
    {"--plate-azimuth", "DEG", "the azimuth of the plate's tilt, degrees", false},
};

}  // namespace

void declareTraceOptions(CLI::App& options) {
  options.add_flag("--fixed", "use the built-in fixed data set");
  addValuedOptions(options, kTraceOptions);
  // TakeAll keeps each --tilt that is given. Such an option is read from its results() and not
  // from values().
  options
      .add_option("--tilt",
                  "tilt one surface by DEG degrees towards AZIMUTH degrees; given once per "
                  "surface")
      ->type_name("SURFACE:DEG:AZIMUTH")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// strtod stops at the first character it cannot use, so end must be the end of the text: "12mm"
// gives nothing. "inf", "nan" and an overflowing "1e999" are read whole but are turned away by
// isfinite.
std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

void require(const Fault& fault) {
  if (fault) throw BadArgument(*fault);
}

// Text that is no number is passed on as NAN, so that wholeNumberFault words that refusal too.
// Reading *value and the cast both rely on it to refuse NAN and whatever int16_t cannot hold.
int16_t parseWholeNumber(const std::string& option, const std::string& text) {
  const std::optional<double> value = parseNumber(text);
  require(wholeNumberFault(option, text, value.value_or(NAN)));
  return static_cast<int16_t>(*value);
}

double parseDegrees(const std::string& option, const std::string& text) {
  const std::optional<double> value = parseNumber(text);
  if (!value) throw BadArgument(option + " '" + text + "' is not a number");
  return *value;
}

SurfaceTilt parseSurfaceTilt(const std::string& text) {
  SurfaceTilt tilt;
  tilt.text = text;
  // Exactly two colons are needed. In "3:0.5:90" first is 1 and second is 5, which gives "3",
  // "0.5" and "90". "3:0.5" leaves second at npos and "3:0.5:90:1" has a third colon, so both are
  // refused.
  const size_t first = text.find(':');
  // Without a first colon the search must not go on: npos + 1 wraps to 0 and would start again at
  // the beginning.
  const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) {
    throw BadArgument("--tilt '" + text + "' is not SURFACE:DEG:AZIMUTH");
  }
  tilt.surface = parseWholeNumber("--tilt " + text + ": the surface", text.substr(0, first));
  tilt.tilt =
      parseDegrees("--tilt " + text + ": the tilt", text.substr(first + 1, second - first - 1));
  tilt.azimuth = parseDegrees("--tilt " + text + ": the azimuth", text.substr(second + 1));
  return tilt;
}

OpticsDataSet loadOptics(DataFields& fields, const TraceRequest& request) {
  if (request.fixed) {
    return fixedData();
  }
  std::optional<OpticsDataSet> optics;
  try {
    optics = readOpticsFile(fields, request.optFile);
  } catch (const FieldError&) {
    // A field error is treated like a file that gives no data set, so both end in the one message
    // below.
    optics.reset();
  }
  fields.files().closeAll();
  // optics is tested first because surfaceCount can be read only if there is a data set. One with
  // 9 surfaces is refused, one with 10 is accepted.
  if (!optics || optics->surfaceCount < 10) {
    throw BadArgument("--opt '" + request.optFile + "' is not a readable optics data file");
  }
  // Only the last part of the path becomes the name: "data/lens.opt" gives "lens.opt".
  optics->dataSetName = std::filesystem::path(request.optFile).filename().string();
  return *optics;
}

// The tilts of single surfaces, then the plate's (a plate angle not given keeps the data
// set's). Any finite angle is taken: only the dialogs hold typed angles to their ranges.
void applyDecentrations(const TraceRequest& request, OpticsDataSet& optics) {
  // Surfaces tilted so far, so that a second --tilt for one of them is refused and not applied
  // over the first. The tilts are set one by one, so after a BadArgument optics may already hold
  // the earlier ones.
  std::vector<int16_t> seen;
  for (const SurfaceTilt& t : request.tilts) {
    const std::string option = "--tilt " + t.text + ":";
    // Must precede setTilt and setAzimuth, which take the surface number as it is.
    require(surfaceFault(option + " surface", t.surface, optics));
    if (std::find(seen.begin(), seen.end(), t.surface) != seen.end()) {
      throw BadArgument(option + " surface " + std::to_string(t.surface) + " is tilted twice");
    }
    seen.push_back(t.surface);
    setTilt(optics, t.surface, t.tilt);
    setAzimuth(optics, t.surface, t.azimuth);
  }
  // parseTraceRequest keeps the plate's angles as text, so one that is not a number is refused
  // only here.
  if (request.plateTilt) {
    setPlateTilt(optics, parseDegrees("--plate-tilt", *request.plateTilt));
  }
  if (request.plateAzimuth) {
    setPlateAzimuth(optics, parseDegrees("--plate-azimuth", *request.plateAzimuth));
  }
}

TraceRequest parseTraceRequest(const CommandLine& line) {
  TraceRequest request;
  // A copy of the line's values, so operator[] may add empty entries to it without changing the
  // line.
  std::map<std::string, std::string> values = line.values();
  request.fixed = line.given("--fixed");
  if (request.fixed && values.count("--opt") != 0) {
    throw BadArgument("give one of --fixed and --opt FILE, not both");
  }
  if (!request.fixed && values.count("--opt") == 0) {
    throw BadArgument("give the optics: --fixed or --opt FILE");
  }
  // With --fixed this adds an empty "--opt" entry, so the count() tests above have to come before
  // it.
  request.optFile = values["--opt"];
  const std::optional<double> radius = parseNumber(values["--radius"]);
  if (!radius) throw BadArgument("--radius '" + values["--radius"] + "' is not a number");
  request.radius = *radius;
  request.radiusText = values["--radius"];
  request.rings = parseWholeNumber("--rings", values["--rings"]);
  require(ringCountFault("--rings", values["--rings"], request.rings));
  request.outer = parseWholeNumber("--outer", values["--outer"]);
  require(outerRasterCountFault("--outer", values["--outer"], request.outer));
  // Only tested for being a whole number here; its range depends on the data set and is left to
  // checkAgainstOptics.
  request.mirror = parseWholeNumber("--mirror", values["--mirror"]);
  for (const std::string& tilt : line.options().get_option("--tilt")->results()) {
    request.tilts.push_back(parseSurfaceTilt(tilt));
  }
  if (values.count("--plate-tilt") != 0) request.plateTilt = values["--plate-tilt"];
  if (values.count("--plate-azimuth") != 0) request.plateAzimuth = values["--plate-azimuth"];
  return request;
}

BundleGrid requestedGrid(const TraceRequest& request) {
  return makeBundleGrid(bundleRadiusOf(request.radius), request.rings, request.outer);
}

void checkAgainstOptics(const TraceRequest& request, const OpticsDataSet& optics) {
  // require throws at the first fault, so the user is told of one at a time: the radius, then the
  // capacity, then the mirror.
  require(radiusFault("--radius", request.radiusText, request.radius, optics));
  require(capacityFault("--rings", "--outer", requestedGrid(request)));
  require(reflectingSurfaceFault("--mirror", request.mirror, optics));
}

}  // namespace pk
