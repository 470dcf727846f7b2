// polariskop-cli run: one ray computation into a data directory, without dialogs. Every
// argument is checked before anything is created; the run then writes exactly the files
// the interactive run writes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "app/program_state.h"
#include "base/cp437.h"
#include "base/text.h"
#include "cli/cli_commands.h"
#include "core/bundle_grid.h"
#include "core/computation_summary.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_file.h"
#include "core/ray_run.h"
#include "core/run_directory.h"
#include "operations/ray_computation.h"
#include "operations/run_displays.h"
#include "platform/machine.h"
#include "platform/null_backend.h"
#include "platform/screen_render.h"

namespace pk {
namespace {

constexpr int kBadArguments = 2;
constexpr int kOverlapStatus = 3;
constexpr int kRunFailed = 1;
constexpr int kProgressBarWidth = 40;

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
  int threads = 0;  // all
};

class BadArgument {
 public:
  explicit BadArgument(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

int16_t parseWholeNumber(const std::string& option, const std::string& text) {
  const std::optional<double> value = parseNumber(text);
  if (!value || *value != std::nearbyint(*value)) {
    throw BadArgument(option + " '" + text + "' is not a whole number");
  }
  if (*value < -32768 || *value > 32767) {
    throw BadArgument(option + " " + text + " is out of range");
  }
  return static_cast<int16_t>(*value);
}

template <typename Choice>
Choice parseLetter(const std::string& option, const std::string& text,
                   std::optional<Choice> (*choiceOf)(const std::string&), const char* choices) {
  const std::optional<Choice> choice = choiceOf(lowerCase(text));
  if (!choice) throw BadArgument(option + " '" + text + "' is none of " + choices);
  return *choice;
}

RunRequest parseArguments(const Arguments& args) {
  RunRequest request;
  std::map<std::string, std::string> values;
  bool optics = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--fixed" || option == "--progress") {
      if (option == "--fixed") {
        if (optics) throw BadArgument("give one of --fixed and --opt FILE, not both");
        optics = true;
        request.fixed = true;
      } else {
        request.progress = true;
      }
      continue;
    }
    static const char* const kValued[] = {"--opt",    "--radius", "--rings", "--outer",
                                          "--mirror", "--output", "--dim",   "--out",
                                          "--png",    "--threads"};
    bool known = false;
    for (const char* name : kValued) known = known || option == name;
    if (!known) throw BadArgument("unknown argument '" + option + "'");
    if (i + 1 >= args.size()) throw BadArgument(option + " needs a value");
    if (values.count(option) != 0) throw BadArgument(option + " given twice");
    if (option == "--opt") {
      if (optics) throw BadArgument("give one of --fixed and --opt FILE, not both");
      optics = true;
    }
    values[option] = args[++i];
  }
  if (!optics) throw BadArgument("give the optics: --fixed or --opt FILE");
  for (const char* required : {"--radius", "--rings", "--outer", "--mirror", "--dim", "--out"}) {
    if (values.count(required) == 0) throw BadArgument(std::string(required) + " is missing");
  }
  request.optFile = values["--opt"];
  const std::optional<double> radius = parseNumber(values["--radius"]);
  if (!radius) throw BadArgument("--radius '" + values["--radius"] + "' is not a number");
  // Beyond the float range a radius is out of range all the same.
  request.radius = static_cast<float>(std::clamp(*radius, -double{FLT_MAX}, double{FLT_MAX}));
  request.radiusText = values["--radius"];
  request.rings = parseWholeNumber("--rings", values["--rings"]);
  if (request.rings < 1) throw BadArgument("--rings " + values["--rings"] + " is below 1");
  request.outer = parseWholeNumber("--outer", values["--outer"]);
  if (!isOuterRasterCount(request.outer)) {
    throw BadArgument("--outer " + values["--outer"] +
                      " is not one of 16, 32, 64, 128, 256, 512, 1024");
  }
  request.mirror = parseWholeNumber("--mirror", values["--mirror"]);
  if (values.count("--output") != 0) {
    request.output = parseLetter("--output", values["--output"], outputFormOf, "k, p, i, r");
  }
  request.dimensioning = parseLetter("--dim", values["--dim"], dimensioningOf, "r, e");
  request.outDirectory = values["--out"];
  request.pngFile = values["--png"];
  if (values.count("--threads") != 0) {
    request.threads = parseWholeNumber("--threads", values["--threads"]);
    if (request.threads < 1) {
      throw BadArgument("--threads " + values["--threads"] + " is below 1");
    }
  }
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
  if (checkBundleRadius(request.radius, optics) != RadiusVerdict::Accepted) {
    std::ostringstream text;
    text << "--radius " << request.radiusText << " is outside 0.1 ... " << std::sqrt(optics.fh[1])
         << " mm (the free radius of surface 1)";
    throw BadArgument(text.str());
  }
  const BundleGrid grid = makeBundleGrid(request.radius, request.rings, request.outer);
  if (!withinCapacity(grid)) {
    throw BadArgument("the grid of --rings " + std::to_string(request.rings) + " and --outer " +
                      std::to_string(request.outer) + " gives " + std::to_string(grid.totalRays) +
                      " rays; at most " + std::to_string(kRayCapacity) + " fit");
  }
  if (!isReflectingSurfaceAllowed(request.mirror, optics)) {
    throw BadArgument("--mirror " + std::to_string(request.mirror) + " is outside " +
                      std::to_string(optics.focusLastSurface + 1) + " ... " +
                      std::to_string(optics.surfaceCount - 8));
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
  ProgressBar(Machine& machine, bool shown) : machine_(machine), shown_(shown) {}
  const std::string& start() const { return start_; }
  void traceStarted() override { start_ = machine_.timeOfDay(); }
  void ringFinished(int, int32_t done, int32_t total) override { draw(done, total); }
  void traceFinished(int32_t total) override { draw(total, total); }
  // Ends the line of a bar that was drawn.
  void finish() const {
    if (shown_) std::cerr << '\n';
  }

 private:
  void draw(int32_t done, int32_t total) const {
    if (shown_) drawProgress(done, total);
  }
  Machine& machine_;
  bool shown_;
  std::string start_;
};

}  // namespace

int cliRun(const Arguments& args) {
  NullBackend backend(NullBackend::Clock::Real);
  Machine machine(backend, std::filesystem::current_path().string(), "");
  ProgramState state;
  RunRequest request;
  try {
    request = parseArguments(args);
    checkPaths(request, machine.fileSystem());
    state.optics = loadOptics(machine.dataFields(), request);
    checkAgainstOptics(request, state.optics);
  } catch (const BadArgument& bad) {
    std::cerr << "polariskop-cli run: " << bad.text() << '\n';
    return kBadArguments;
  }
  const std::string& out = request.outDirectory;
  std::error_code error;
  std::filesystem::create_directories(out, error);
  if (error) {
    std::cerr << "polariskop-cli run: cannot create --out '" << out << "': " << error.message()
              << '\n';
    return kBadArguments;
  }
  state.grid = makeBundleGrid(request.radius, request.rings, request.outer);
  state.options.reflectingSurface = request.mirror;
  state.options.outputForm = request.output;
  state.options.dimensioning = request.dimensioning;
  state.run.dataDirectory = dataDirectoryOf(machine.fileSystem().resolve(out));

  ProgressBar progress(machine, request.progress);
  const RunSetup setup{state.optics, state.grid, state.options, request.threads};
  DataFields& fields = machine.dataFields();
  RunOutcome outcome;
  try {
    createRunFields(fields, state.grid, state.run);
    outcome = computeRun(fields, setup, state.run, progress);
  } catch (const FieldError& failure) {
    fields.files().closeAll();
    progress.finish();
    std::cerr << "polariskop-cli run: " << describeFieldError(failure) << '\n';
    return kRunFailed;
  }
  progress.finish();
  if (outcome.overlap) {
    fields.files().closeAll();
    for (const std::string& line : overlapMessageLines(outcome.overlap->surface)) {
      std::cerr << cp437ToUtf8(line) << '\n';
    }
    return kOverlapStatus;
  }
  state.optics.receiverHalfEdge = outcome.receiverHalfEdge;
  const SummaryValues summary = summaryOfRun(setup, outcome.receiverHalfEdge);
  std::string computationTime;
  try {
    machine.setGraphicsMode();
    showRunResult(machine, {state.grid, state.run, outcome.receiverHalfEdge, summary,
                            state.options.outputForm});
    computationTime = showComputationTime(machine, progress.start());
  } catch (const FieldError& failure) {
    fields.files().closeAll();
    std::cerr << "polariskop-cli run: " << describeFieldError(failure) << '\n';
    return kRunFailed;
  }
  fields.files().closeAll();
  for (const std::string& line : computationSummaryLines(summary)) {
    std::cout << cp437ToUtf8(line) << '\n';
  }
  std::cout << cp437ToUtf8(computationTime) << '\n';
  if (!request.pngFile.empty()) {
    std::string why;
    if (!writePng(request.pngFile, renderGraphics(machine.graphics()), &why)) {
      std::cerr << "polariskop-cli run: " << why << '\n';
      return kRunFailed;
    }
  }
  return 0;
}

}  // namespace pk
