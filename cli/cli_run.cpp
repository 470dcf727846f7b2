// polariskop-cli run: one ray computation into a data directory, without dialogs. Every
// argument is checked before anything is created; the run then writes exactly the files
// the interactive run writes.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "base/cp437.h"
#include "base/text.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/progress_pace.h"
#include "core/bundle_grid.h"
#include "core/computation_summary.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_file.h"
#include "core/png_file.h"
#include "core/ray_run.h"
#include "core/run_arguments.h"
#include "core/run_directory.h"
#include "operations/ray_computation.h"
#include "operations/run_displays.h"
#include "platform/machine.h"
#include "platform/null_backend.h"
#include "platform/screen_render.h"

namespace pk {
namespace {

constexpr int kProgressBarWidth = 40;

// Ctrl+C while the run works: the run stops at the next step it tells of, and its fields are
// closed as they stand. A signal handler can only leave a flag.
volatile std::sig_atomic_t interruptRequested = 0;
void requestInterrupt(int) {
  interruptRequested = 1;
}

struct RunInterrupted {};

void stopIfInterrupted() {
  if (interruptRequested) throw RunInterrupted{};
}

// Ctrl+C sets the flag for as long as it lives.
class InterruptHandling {
 public:
  InterruptHandling() {
    struct sigaction action {};
    action.sa_handler = requestInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptHandling() { ::sigaction(SIGINT, &previous_, nullptr); }
  InterruptHandling(const InterruptHandling&) = delete;
  InterruptHandling& operator=(const InterruptHandling&) = delete;

 private:
  struct sigaction previous_ {};
};

// One --tilt SURFACE:DEG:AZIMUTH, as given.
struct SurfaceTilt {
  std::string text;
  int16_t surface = 0;
  double tilt = 0;
  double azimuth = 0;
};

struct RunRequest {
  bool fixed = false;
  std::string optFile;
  float radius = 0;
  std::string radiusText;  // as given
  int16_t rings = 0;
  int16_t outer = 0;
  int16_t mirror = 0;
  OutputForm output = OutputForm::Intensity;
  Dimensioning dimensioning = Dimensioning::None;
  std::string outDirectory;
  std::string pngFile;
  bool progress = false;
  std::vector<SurfaceTilt> tilts;        // applied in their order, before the plate's
  std::optional<std::string> plateTilt;  // none: the data set's
  std::optional<std::string> plateAzimuth;
  int threads = 0;  // all
};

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

// SURFACE:DEG:AZIMUTH; the values are checked against the data set later.
SurfaceTilt parseSurfaceTilt(const std::string& text) {
  SurfaceTilt tilt;
  tilt.text = text;
  const size_t first = text.find(':');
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

template <typename Choice>
Choice parseLetter(const std::string& option, const std::string& text,
                   std::optional<Choice> (*choiceOf)(const std::string&), const char* choices) {
  const std::optional<Choice> choice = choiceOf(lowerCase(text));
  if (!choice) throw BadArgument(option + " '" + text + "' is none of " + choices);
  return *choice;
}

// An option that takes a value: its name, the word the synopsis writes for its value, what
// it is, and whether the run needs it.
struct ValuedOption {
  const char* name;
  const char* value;
  const char* help;
  bool required;
};

constexpr ValuedOption kValued[] = {
    {"--opt", "FILE", "use the optics data file FILE", false},
    {"--radius", "R", "radius of the input bundle in mm, from 0.1 to the free radius of surface 1",
     true},
    {"--rings", "N", "rings the radius is divided into, at least 1", true},
    {"--outer", "M", "points on the outer circle: 16, 32, 64, 128, 256, 512 or 1024", true},
    {"--mirror", "m",
     "the reflecting surface, from the objective's last surface + 1 to the surface count - 8",
     true},
    {"--output", "k|p|i|r",
     "what the run draws: rings, points, the intensity image (default) or radials", false},
    {"--dim", "r|e", "dimension on the farthest ray (r) or the receiver (e)", true},
    {"--out", "DIR", "the data directory, created when missing", true},
    {"--png", "FILE", "also the last graphics screen as a PNG file", false},
    {"--plate-tilt", "DEG", "tilt the Savart plate by DEG degrees, at most 5", false},
    {"--plate-azimuth", "DEG", "the azimuth of the plate's tilt, 0 to below 360 degrees", false},
    {"--threads", "N", "worker threads of the trace, at least 1 (default: all)", false},
};

void declareOptions(CommandLine& line) {
  CLI::App& options = line.options();
  options.add_flag("--fixed", "use the built-in fixed data set");
  for (const ValuedOption& option : kValued) {
    options.add_option(option.name, option.help)
        ->type_name(option.value)
        ->required(option.required);
  }
  options
      .add_option("--tilt",
                  "tilt one surface by DEG degrees (at most 5) towards AZIMUTH (0 to below 360); "
                  "given once per surface")
      ->type_name("SURFACE:DEG:AZIMUTH")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  options.add_flag("--progress", "a progress bar on standard error if it is a terminal");
}

RunRequest parseArguments(const CommandLine& line) {
  RunRequest request;
  std::map<std::string, std::string> values = line.values();
  request.fixed = line.given("--fixed");
  request.progress = line.given("--progress");
  if (request.fixed && values.count("--opt") != 0) {
    throw BadArgument("give one of --fixed and --opt FILE, not both");
  }
  if (!request.fixed && values.count("--opt") == 0) {
    throw BadArgument("give the optics: --fixed or --opt FILE");
  }
  request.optFile = values["--opt"];
  const std::optional<double> radius = parseNumber(values["--radius"]);
  if (!radius) throw BadArgument("--radius '" + values["--radius"] + "' is not a number");
  // Beyond the float range a radius is out of range all the same.
  request.radius = static_cast<float>(std::clamp(*radius, -double{FLT_MAX}, double{FLT_MAX}));
  request.radiusText = values["--radius"];
  request.rings = parseWholeNumber("--rings", values["--rings"]);
  require(ringCountFault("--rings", values["--rings"], request.rings));
  request.outer = parseWholeNumber("--outer", values["--outer"]);
  require(outerRasterCountFault("--outer", values["--outer"], request.outer));
  request.mirror = parseWholeNumber("--mirror", values["--mirror"]);
  if (values.count("--output") != 0) {
    request.output = parseLetter("--output", values["--output"], outputFormOf, "k, p, i, r");
  }
  request.dimensioning = parseLetter("--dim", values["--dim"], dimensioningOf, "r, e");
  request.outDirectory = values["--out"];
  request.pngFile = values["--png"];
  for (const std::string& tilt : line.options().get_option("--tilt")->results()) {
    request.tilts.push_back(parseSurfaceTilt(tilt));
  }
  if (values.count("--threads") != 0) {
    request.threads = parseWholeNumber("--threads", values["--threads"]);
    if (request.threads < 1) {
      throw BadArgument("--threads " + values["--threads"] + " is below 1");
    }
  }
  if (values.count("--plate-tilt") != 0) request.plateTilt = values["--plate-tilt"];
  if (values.count("--plate-azimuth") != 0) request.plateAzimuth = values["--plate-azimuth"];
  return request;
}

OpticsDataSet loadOptics(DataFields& fields, const RunRequest& request) {
  if (request.fixed) {
    return fixedData();
  }
  std::optional<OpticsDataSet> optics;
  try {
    optics = readOpticsFile(fields, request.optFile);
  } catch (const FieldError&) {
    optics.reset();
  }
  fields.files().closeAll();
  if (!optics || optics->surfaceCount < 10) {
    throw BadArgument("--opt '" + request.optFile + "' is not a readable optics data file");
  }
  optics->dataSetName = std::filesystem::path(request.optFile).filename().string();
  return *optics;
}

void checkAgainstOptics(const RunRequest& request, const OpticsDataSet& optics) {
  require(radiusFault("--radius", request.radiusText, request.radius, optics));
  require(capacityFault("--rings", "--outer",
                        makeBundleGrid(request.radius, request.rings, request.outer)));
  require(reflectingSurfaceFault("--mirror", request.mirror, optics));
}

// The tilts of single surfaces, then the plate's: each value checked as the change dialog
// and the Savart plate dialog check it (a plate angle not given keeps the data set's).
void applyDecentrations(const RunRequest& request, OpticsDataSet& optics) {
  std::vector<int16_t> seen;
  for (const SurfaceTilt& t : request.tilts) {
    const std::string option = "--tilt " + t.text + ":";
    require(surfaceFault(option + " surface", t.surface, optics));
    if (std::find(seen.begin(), seen.end(), t.surface) != seen.end()) {
      throw BadArgument(option + " surface " + std::to_string(t.surface) + " is tilted twice");
    }
    seen.push_back(t.surface);
    require(tiltFault(option + " the tilt", t.tilt));
    require(azimuthFault(option + " the azimuth", t.azimuth));
    setTilt(optics, t.surface, t.tilt);
    setAzimuth(optics, t.surface, t.azimuth);
  }
  if (request.plateTilt) {
    const double tilt = parseDegrees("--plate-tilt", *request.plateTilt);
    require(tiltFault("--plate-tilt", tilt));
    setPlateTilt(optics, tilt);
  }
  if (request.plateAzimuth) {
    const double azimuth = parseDegrees("--plate-azimuth", *request.plateAzimuth);
    require(azimuthFault("--plate-azimuth", azimuth));
    setPlateAzimuth(optics, azimuth);
  }
}

// Makes both paths absolute (against the working directory) and checks them.
void checkPaths(RunRequest& request, const FileSystem& files) {
  const std::string out = files.resolve(request.outDirectory);
  if (files.exists(out) && !files.isDirectory(out)) {
    throw BadArgument("--out '" + request.outDirectory + "' is not a directory");
  }
  request.outDirectory = out;
  if (!request.pngFile.empty()) {
    const std::string png = files.resolve(request.pngFile);
    const std::string parent = std::filesystem::path(png).parent_path().string();
    if (files.isDirectory(png) || !files.isDirectory(parent)) {
      throw BadArgument("--png '" + request.pngFile + "' cannot be written");
    }
    request.pngFile = png;
  }
}

void drawProgress(int32_t done, int32_t total) {
  const int filled = static_cast<int>(int64_t{done} * kProgressBarWidth / total);
  const int percent = static_cast<int>(int64_t{done} * 100 / total);
  std::cerr << "\r[" << std::string(filled, '#') << std::string(kProgressBarWidth - filled, ' ')
            << "] " << percent << " % (" << done << " of " << total << " rays)" << std::flush;
}

// The run's progress as a bar on standard error, and nothing else of the screen lines; the
// time of day the trace started.
class ProgressBar : public RunObserver {
 public:
  ProgressBar(Machine& machine, ProgressPace pace) : machine_(machine), pace_(std::move(pace)) {}
  ~ProgressBar() override { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  const std::string& start() const { return start_; }
  void traceStarted() override {
    stopIfInterrupted();
    start_ = machine_.timeOfDay();
  }
  void ringFinished(int, int32_t done, int32_t total) override {
    stopIfInterrupted();
    draw(done, total, false);
  }
  void traceFinished(int32_t total) override {
    stopIfInterrupted();
    draw(total, total, true);
  }
  void conversionStarted() override { stopIfInterrupted(); }
  void accumulationStarted() override { stopIfInterrupted(); }
  void normalisationStarted(float) override { stopIfInterrupted(); }
  // Ends the line of a bar that was drawn, once.
  void finish() {
    if (pace_.drawn() && !finished_) std::cerr << '\n';
    finished_ = true;
  }

 private:
  void draw(int32_t done, int32_t total, bool finished) {
    if (pace_.due(finished)) drawProgress(done, total);
  }
  Machine& machine_;
  ProgressPace pace_;
  std::string start_;
  bool finished_ = false;
};

// The run's arguments checked against the file system and the optics: the request and the
// data set it runs on.
struct CheckedRun {
  RunRequest request;
  OpticsDataSet optics;
};

CheckedRun checkedRun(const CommandLine& line, Machine& machine) {
  CheckedRun checked;
  checked.request = parseArguments(line);
  checkPaths(checked.request, machine.fileSystem());
  checked.optics = loadOptics(machine.dataFields(), checked.request);
  applyDecentrations(checked.request, checked.optics);
  checkAgainstOptics(checked.request, checked.optics);
  return checked;
}

// An end of the run before its results: the exit status and the line on standard error.
struct RunEnded {
  int status;
  std::string message;
};

// What the run needs beyond its data set: the grid, the options and the data directory,
// which is created when missing.
struct RunPlace {
  BundleGrid grid;
  RunOptions options;
  RunState run;
};

RunPlace runPlace(const RunRequest& request, const FileSystem& files) {
  std::error_code error;
  std::filesystem::create_directories(request.outDirectory, error);
  if (error) {
    throw RunEnded{kExitBadArguments,
                   "cannot create --out '" + request.outDirectory + "': " + error.message()};
  }
  RunPlace place;
  place.grid = makeBundleGrid(request.radius, request.rings, request.outer);
  place.options.reflectingSurface = request.mirror;
  place.options.outputForm = request.output;
  place.options.dimensioning = request.dimensioning;
  place.run.dataDirectory = dataDirectoryOf(files.resolve(request.outDirectory));
  return place;
}

// Closes every open data field on the way out, whichever way that is.
class FieldsClosedAtEnd {
 public:
  explicit FieldsClosedAtEnd(DataFields& fields) : fields_(fields) {}
  ~FieldsClosedAtEnd() { fields_.files().closeAll(); }
  FieldsClosedAtEnd(const FieldsClosedAtEnd&) = delete;
  FieldsClosedAtEnd& operator=(const FieldsClosedAtEnd&) = delete;

 private:
  DataFields& fields_;
};

// What a run leaves for its report: the overlap that ended it, or its summary and the
// computation time.
struct RunReport {
  std::optional<SurfaceOverlap> overlap;
  SummaryValues summary;
  std::string computationTime;
};

// The run itself: the computation into the data directory and its display on the graphics
// screen; every data field is closed when it returns or throws.
RunReport performRun(Machine& machine, const CheckedRun& checked, RunPlace& place) {
  const FieldsClosedAtEnd closed(machine.dataFields());
  const RunRequest& request = checked.request;
  ProgressBar progress(machine, ProgressPace(request.progress && ::isatty(STDERR_FILENO)));
  const RunSetup setup{checked.optics, place.grid, place.options, request.threads};
  createRunFields(machine.dataFields(), place.grid, place.run);
  const RunOutcome outcome = computeRun(machine.dataFields(), setup, place.run, progress);
  stopIfInterrupted();
  progress.finish();
  RunReport report;
  report.overlap = outcome.overlap;
  if (outcome.overlap) return report;
  report.summary = summaryOfRun(setup, outcome.receiverHalfEdge);
  machine.setGraphicsMode();
  showRunResult(machine, {place.grid, outcome, report.summary, place.options.outputForm});
  report.computationTime = showComputationTime(machine, progress.start());
  return report;
}

// The overlap's lines on standard error; or the summary and the computation time on standard
// output, and the last graphics screen in the PNG file when one is asked for.
int reportRun(Machine& machine, const RunRequest& request, const RunReport& report) {
  if (report.overlap) {
    for (const std::string& line : overlapMessageLines(report.overlap->surface)) {
      std::cerr << cp437ToUtf8(line) << '\n';
    }
    return kExitSurfaceOverlap;
  }
  for (const std::string& line : computationSummaryLines(report.summary)) {
    std::cout << cp437ToUtf8(line) << '\n';
  }
  std::cout << cp437ToUtf8(report.computationTime) << '\n';
  if (!request.pngFile.empty()) {
    std::string why;
    if (!writePng(request.pngFile, renderGraphics(machine.graphics()), &why)) {
      throw RunEnded{kExitFailed, why};
    }
  }
  return kExitDone;
}

}  // namespace

const Command kRunCommand = {"run",
                             "(--fixed | --opt FILE) --radius R --rings N --outer M\n"
                             "--mirror m [--output k|p|i|r] --dim r|e --out DIR\n"
                             "[--png FILE] [--progress]\n"
                             "[--tilt SURFACE:DEG:AZIMUTH ...] [--plate-tilt DEG]\n"
                             "[--plate-azimuth DEG] [--threads N]",
                             "one ray computation into a data directory", cliRun};

int cliRun(const Arguments& args) {
  CommandLine line(kRunCommand);
  declareOptions(line);
  NullBackend backend(NullBackend::Clock::Real);
  Machine machine(backend, std::filesystem::current_path().string(), "");
  std::optional<CheckedRun> checked;
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
    checked = checkedRun(line, machine);
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  }
  const auto ended = [](int status, const std::string& message) {
    std::cerr << "polariskop-cli run: " << message << '\n';
    return status;
  };
  try {
    RunPlace place = runPlace(checked->request, machine.fileSystem());
    // Ctrl+C stops the computation at its next step; once the raster is complete, the run
    // goes on to its end.
    const InterruptHandling interrupts;
    const RunReport report = performRun(machine, *checked, place);
    return reportRun(machine, checked->request, report);
  } catch (const RunEnded& end) {
    return ended(end.status, end.message);
  } catch (const FieldError& failure) {
    return ended(kExitFailed, describeFieldError(failure));
  } catch (const RunInterrupted&) {
    return ended(kExitInterrupted, "interrupted; the data fields are closed as they stand");
  }
}

}  // namespace pk
