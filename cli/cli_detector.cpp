// polariskop-cli detector: a bundle traced through the optics and recorded by the
// polariscope's detector (any light, polariser, analyser, spectrum and crystal), written as
// a 16-bit grey PNG and, when asked, as a .npy array; nothing is written into a data
// directory.
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>

#include "base/cp437.h"
#include "base/text.h"
#include "cli/cli_commands.h"
#include "cli/cli_optics_options.h"
#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/detector_files.h"
#include "core/detector_measurement.h"
#include "core/raster_maps.h"
#include "core/ray_run.h"
#include "core/trace_plan.h"
#include "operations/ray_computation.h"
#include "platform/machine.h"
#include "platform/null_backend.h"

namespace pk {
namespace {

// The parsed command line, filled by parseArguments before anything is traced. An empty halfEdge
// means that cliDetector derives the edge from the dimensioning after the trace, an empty noise
// means an image without photon noise, and an empty npyFile means that no array is written.
struct DetectorRequest {
  TraceRequest trace;
  Dimensioning dimensioning = Dimensioning::Resize;
  DetectorSetup setup;
  std::optional<double> halfEdge;
  std::optional<PhotonNoise> noise;
  std::string pngFile, npyFile;
};

// The last member marks the options that must be given. parseArguments reads those without asking
// whether they are present, so an option changed to false here needs a count check there.
constexpr ValuedOption kValued[] = {
    {"--dim", "r|e", "the receiver fitted to the farthest ray (r) or 240 mm (e)", true},
    {"--stokes", "S0,S1,S2,S3",
     "the incoming light's Stokes vector in the system frame (default 1,1,0,0: polarised "
     "along x)",
     false},
    {"--polariser", "DEG", "an ideal polariser in front of the plate at DEG from x towards y",
     false},
    {"--analyser", "DEG", "the ideal analyser's angle from x towards y (default 90)", false},
    {"--spectrum", "NM|gauss:C:FWHM:K|FILE",
     "one wavelength in nm, a Gaussian band of K samples around C nm, or a file of "
     "nm,weight lines (default: the data set's wavelength)",
     false},
    {"--crystal", "NAME",
     "the plate's crystal: data (the data set's indices, default) or one that `crystals` "
     "lists",
     false},
    {"--pixels", "P", "the detector's pixels per side, 16 ... 4096", true},
    {"--half-edge", "MM", "half the edge of the detector square (default: the run's receiver)",
     false},
    {"--photons", "N", "Poisson noise: the mean photon count of the brightest pixel", false},
    {"--seed", "K", "the seed of the noise (default 0), for repeatable images", false},
    {"--png", "FILE", "the image behind the analyser, 16-bit grey scaled to its brightest pixel",
     true},
    {"--npy", "FILE", "the same image as float64 numbers, row 0 at the lowest y", false},
    {"--threads", "N", "worker threads, at least 1 (default: all)", false},
};

void declareOptions(CommandLine& line) {
  CLI::App& options = line.options();
  declareTraceOptions(options);
  addValuedOptions(options, kValued);
}

// The option text opens the error message, so callers put the context into it, as parseStokes does
// with the component's number.
double parseValue(const std::string& option, const std::string& text) {
  const std::optional<double> value = parseNumber(text);
  if (!value) throw BadArgument(option + " '" + text + "' is not a number");
  return *value;
}

Stokes parseStokes(const std::string& text) {
  Stokes s{};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = text.find(',', start);
    // The first three components must end at a comma and the fourth must not: "1,1,0" is refused
    // at i = 2 and "1,1,0,0,0" at i = 3.
    if ((i < 3) == (comma == std::string::npos)) {
      throw BadArgument("--stokes '" + text + "' is not S0,S1,S2,S3");
    }
    s[i] = parseValue("--stokes " + text + ": S" + std::to_string(i),
                      text.substr(start, comma == std::string::npos ? comma : comma - start));
    // After the fourth component comma is npos and this wraps to 0, which does no harm because the
    // loop ends there.
    start = comma + 1;
  }
  return s;
}

// NM, gauss:CENTRE:FWHM:SAMPLES or a file.
Spectrum parseSpectrum(const std::string& text) {
  // The order of the tests decides what a text means: a number is taken as a wavelength even if a
  // file has that name, then comes the gauss: prefix, and whatever is left is read as a file.
  if (parseNumber(text)) return Spectrum::line(*parseNumber(text));
  if (text.rfind("gauss:", 0) == 0) {
    std::vector<std::string> parts;
    size_t start = 6;
    // The loop takes the parts that end at a colon and the line after it takes the rest:
    // "gauss:550:40:31" gives "550" and "40" here, then "31". A missing or extra colon shows as a
    // count other than 3.
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1) {
      parts.push_back(text.substr(start, colon - start));
    }
    parts.push_back(text.substr(start));
    if (parts.size() != 3) throw BadArgument("--spectrum '" + text + "' is not gauss:C:FWHM:K");
    return Spectrum::gaussian(parseValue("--spectrum " + text + ": the centre", parts[0]),
                              parseValue("--spectrum " + text + ": the FWHM", parts[1]),
                              parseWholeNumber("--spectrum " + text + ": the samples", parts[2]));
  }
  return Spectrum::fromCsv(text);
}

DetectorRequest parseArguments(const CommandLine& line) {
  DetectorRequest request;
  // A copy, because operator[] inserts an empty string for an absent option. An optional option
  // must therefore be asked for with count before it is read with [], or it would look as if it
  // had been given.
  std::map<std::string, std::string> values = line.values();
  request.trace = parseTraceRequest(line);
  const std::optional<Dimensioning> dim = dimensioningOf(lowerCase(values["--dim"]));
  if (!dim) throw BadArgument("--dim '" + values["--dim"] + "' is none of r, e");
  request.dimensioning = *dim;
  DetectorSetup& setup = request.setup;
  if (values.count("--stokes")) setup.light.stokes = parseStokes(values["--stokes"]);
  if (values.count("--polariser")) {
    setup.light.polariserDegrees = parseValue("--polariser", values["--polariser"]);
  }
  if (values.count("--analyser")) {
    setup.light.analyserDegrees = parseValue("--analyser", values["--analyser"]);
  }
  if (values.count("--spectrum")) setup.spectrum = parseSpectrum(values["--spectrum"]);
  if (values.count("--crystal")) setup.crystal = values["--crystal"];
  const int16_t pixels = parseWholeNumber("--pixels", values["--pixels"]);
  setup.frame.pixels = pixels;
  if (values.count("--half-edge")) {
    request.halfEdge = parseValue("--half-edge", values["--half-edge"]);
  }
  // Refused rather than ignored, so that nobody takes a seeded command for one that adds noise.
  if (values.count("--seed") && !values.count("--photons")) {
    throw BadArgument("--seed without --photons: there is no noise to seed");
  }
  if (values.count("--photons")) {
    PhotonNoise noise{parseValue("--photons", values["--photons"]), 0};
    if (values.count("--seed")) {
      const double seed = parseValue("--seed", values["--seed"]);
      // The seed arrives as a double, which holds every whole number up to 2^53 = 9007199254740992
      // exactly, so the cast below loses nothing. 1.5 fails the comparison with its floor, and so
      // would a NaN.
      if (seed < 0 || seed != std::floor(seed) || seed > 9007199254740992.0) {
        throw BadArgument("--seed " + values["--seed"] + " is no whole number from 0");
      }
      noise.seed = static_cast<uint64_t>(seed);
    }
    requirePhotons(noise.photons);
    request.noise = noise;
  }
  if (values.count("--threads")) {
    setup.threads = parseWholeNumber("--threads", values["--threads"]);
    // Without the option, setup.threads keeps its default; a typed 0 is an error and does not mean
    // all threads.
    if (setup.threads < 1) throw BadArgument("--threads " + values["--threads"] + " is below 1");
  }
  request.pngFile = values["--png"];
  // Empty when --npy is absent, which cliDetector takes as no array wanted.
  request.npyFile = values["--npy"];
  // Light, crystal and pixels refused before any work (the spectrum was checked as read).
  requireInstrument(setup.light, setup.spectrum, setup.crystal);
  // Without --half-edge the edge is not known until the rays are traced, so 1 takes its place here
  // and the pixel count can still be checked early.
  requireDetectorFrame({setup.frame.pixels, request.halfEdge.value_or(1)});
  return request;
}

}  // namespace

const Command kDetectorCommand = {
    "detector",
    "(--fixed | --opt FILE) --radius R --rings N\n"
    "--outer M --mirror m --dim r|e\n"
    "[--tilt SURFACE:DEG:AZIMUTH ...]\n"
    "[--plate-tilt DEG] [--plate-azimuth DEG]\n"
    "[--stokes S0,S1,S2,S3] [--polariser DEG]\n"
    "[--analyser DEG] [--spectrum NM |\n"
    "--spectrum gauss:CENTRE:FWHM:SAMPLES |\n"
    "--spectrum FILE] [--crystal NAME] --pixels P\n"
    "[--half-edge MM] [--photons N [--seed K]]\n"
    "--png FILE [--npy FILE] [--threads N]",
    "the detector image of a traced bundle: any light, spectrum and crystal", cliDetector};

// Works in strict order: parse and load, trace, settle the frame, measure, write. Bad arguments
// end before the trace with a refusal, overlapping surfaces have an exit status of their own, and
// failures in measuring or writing return kExitFailed.
int cliDetector(const Arguments& args) {
  CommandLine line(kDetectorCommand);
  declareOptions(line);
  // The machine serves only to give loadOptics its data fields, rooted in the current directory;
  // the null backend stands where a screen and keyboard would be.
  NullBackend backend(NullBackend::Clock::Real);
  Machine machine(backend, std::filesystem::current_path().string(), "");
  DetectorRequest request;
  OpticsDataSet optics;
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
    request = parseArguments(line);
    // These three steps need the parsed request and share its try block, so an argument that does
    // not fit the loaded optics is refused in the same way as a mistyped one.
    optics = loadOptics(machine.dataFields(), request.trace);
    applyDecentrations(request.trace, optics);
    checkAgainstOptics(request.trace, optics);
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  } catch (const std::invalid_argument& bad) {
    // Wrapped so that a value rejected by one of the called checks is reported like any other bad
    // argument.
    return line.refuse(BadArgument(bad.what()));
  }
  const BundleGrid grid = requestedGrid(request.trace);
  const TracedBundle bundle =
      traceBundle(loadTracePlan(optics, request.trace.mirror), grid, request.setup.threads);
  // No image is made when surfaces overlap for a ray. The message lines are code page 437 text and
  // are converted for the terminal.
  if (bundle.overlap) {
    for (const std::string& text : overlapMessageLines(bundle.overlap->surface)) {
      std::cerr << cp437ToUtf8(text) << '\n';
    }
    return kExitSurfaceOverlap;
  }
  // A given --half-edge wins over --dim. Otherwise e takes the fixed receiver and r fits the edge
  // to the traced points, which is why the frame can be completed only after the trace.
  request.setup.frame.halfEdge = request.halfEdge ? *request.halfEdge
                                 : request.dimensioning == Dimensioning::Keep
                                     ? kSystemReceiverHalfEdge
                                     : resizedHalfEdge(bundle.x, bundle.y);
  DetectorMeasurement measured;
  try {
    // An invalid_argument thrown from here on counts as failed work, not as a refused command
    // line, so it has a catch of its own.
    measured = measureDetector({optics, grid, bundle}, request.setup, request.noise);
  } catch (const std::invalid_argument& failure) {
    std::cerr << "polariskop-cli detector: " << failure.what() << '\n';
    return kExitFailed;
  }
  const int32_t pixels = request.setup.frame.pixels;
  std::string error;
  // The PNG comes first and the array is tried only if it succeeded, so error holds the message of
  // the one write that failed. When the array fails, the finished PNG is left in place.
  if (!writeDetectorPng(request.pngFile, measured.intensity, pixels, error) ||
      (!request.npyFile.empty() && !writeNpy(request.npyFile, measured.intensity, pixels, error))) {
    std::cerr << "polariskop-cli detector: " << error << '\n';
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace pk
