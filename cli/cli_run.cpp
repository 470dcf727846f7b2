// polariskop-cli run: one ray computation into a data directory, without dialogs. Every
// argument is checked before anything is created; the run then writes exactly the files
// the interactive run writes.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "base/cp437.h"
#include "base/text.h"
#include "cli/cli_commands.h"
#include "cli/cli_optics_options.h"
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
// Does nothing but store, since a signal may arrive in the middle of other work and few actions
// are allowed in a handler; stopIfInterrupted() acts on the flag later.
void requestInterrupt(int) {
  interruptRequested = 1;
}

// Thrown out of the computation through the observer's calls. It is a type of its own, so that the
// handler for FieldError does not take it and cliRun can answer with a separate status.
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
    // Without SA_RESTART a Ctrl+C during a slow read or write could make that call fail with
    // EINTR, and the run might end as a file error and not as an interruption.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptHandling() { ::sigaction(SIGINT, &previous_, nullptr); }
  InterruptHandling(const InterruptHandling&) = delete;
  InterruptHandling& operator=(const InterruptHandling&) = delete;

 private:
  struct sigaction previous_ {};
};

struct RunRequest {
  TraceRequest trace;
  OutputForm output = OutputForm::Intensity;
  Dimensioning dimensioning = Dimensioning::None;
  std::string outDirectory;
  std::string pngFile;
  bool progress = false;
  int threads = 0;  // all
};

template <typename Choice>
Choice parseLetter(const std::string& option, const std::string& text,
                   std::optional<Choice> (*choiceOf)(const std::string&), const char* choices) {
  const std::optional<Choice> choice = choiceOf(lowerCase(text));
  if (!choice) throw BadArgument(option + " '" + text + "' is none of " + choices);
  return *choice;
}

constexpr ValuedOption kValued[] = {
    {"--output", "k|p|i|r",
     "what the run draws: rings, points, the intensity image (default) or radials", false},
    {"--dim", "r|e", "dimension on the farthest ray (r) or the receiver (e)", true},
    {"--out", "DIR", "the data directory, created when missing", true},
    {"--png", "FILE", "also the last graphics screen as a PNG file", false},
    {"--threads", "N",
     "worker threads of the trace, at least 1 (default: one per processor it may use)", false},
};

void declareOptions(CommandLine& line) {
  CLI::App& options = line.options();
  declareTraceOptions(options);
  addValuedOptions(options, kValued);
  options.add_flag("--progress", "a progress bar on standard error if it is a terminal");
}

RunRequest parseArguments(const CommandLine& line) {
  RunRequest request;
  std::map<std::string, std::string> values = line.values();
  request.trace = parseTraceRequest(line);
  request.progress = line.given("--progress");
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

// Makes both paths absolute (against the working directory) and checks them.
void checkPaths(RunRequest& request, const FileSystem& files) {
  const std::string out = files.resolve(request.outDirectory);
  if (files.exists(out) && !files.isDirectory(out)) {
    throw BadArgument("--out '" + request.outDirectory + "' is not a directory");
  }
  request.outDirectory = out;
  if (!request.pngFile.empty()) {
    const std::string png = files.resolve(request.pngFile);
    // The picture is written at the very end, so its place is checked now and not after a long
    // computation. The parent directory has to exist already, which rules out a --png inside a
    // data directory that is yet to be created.
    const std::string parent = std::filesystem::path(png).parent_path().string();
    if (files.isDirectory(png) || !files.isDirectory(parent)) {
      throw BadArgument("--png '" + request.pngFile + "' cannot be written");
    }
    request.pngFile = png;
  }
}

void drawProgress(int32_t done, int32_t total) {
  // The products are formed in 64 bits, as done * 100 leaves 32 bits from about 21.5 million rays
  // on. 50 of 200 rays give 10 of 40 marks and 25 percent. total must not be 0, and done must not
  // exceed it, or the number of blanks turns negative.
  const int filled = static_cast<int>(int64_t{done} * kProgressBarWidth / total);
  const int percent = static_cast<int>(int64_t{done} * 100 / total);
  // The carriage return lets each bar overwrite the one before; the line stays open until
  // finish().
  std::cerr << "\r[" << std::string(filled, '#') << std::string(kProgressBarWidth - filled, ' ')
            << "] " << percent << " % (" << done << " of " << total << " rays)" << std::flush;
}

// The run's progress as a bar on standard error, and nothing else of the screen lines; the
// time of day the run started, taken when the bar is made just before the run (the rays may be
// traced before the trace is told of).
class ProgressBar : public RunObserver {
 public:
  ProgressBar(Machine& machine, ProgressPace pace)
      : pace_(std::move(pace)), start_(machine.timeOfDay()) {}
  ~ProgressBar() override { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  const std::string& start() const { return start_; }
  void traceStarted() override { stopIfInterrupted(); }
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
  checked.optics = loadOptics(machine.dataFields(), checked.request.trace);
  applyDecentrations(checked.request.trace, checked.optics);
  checkAgainstOptics(checked.request.trace, checked.optics);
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
  place.grid = requestedGrid(request.trace);
  place.options.reflectingSurface = request.trace.mirror;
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

// The run itself: the computation into the data directory and, for a picture of it, its
// display on the graphics screen; every data field is closed when it returns or throws.
RunReport performRun(Machine& machine, const CheckedRun& checked, RunPlace& place) {
  const FieldsClosedAtEnd closed(machine.dataFields());
  const RunRequest& request = checked.request;
  ProgressBar progress(machine, ProgressPace(request.progress && ::isatty(STDERR_FILENO)));
  const RunSetup setup{checked.optics, place.grid, place.options, request.threads};
  const RunOutcome outcome =
      computeRunIntoNewFields(machine.dataFields(), setup, place.run, progress);
  stopIfInterrupted();
  progress.finish();
  RunReport report;
  report.overlap = outcome.overlap;
  if (outcome.overlap) return report;
  report.summary = summaryOfRun(setup, outcome.receiverHalfEdge);
  // The graphics screen is drawn only for its picture.
  if (request.pngFile.empty()) {
    report.computationTime = computationTimeText(progress.start(), machine.timeOfDay());
    return report;
  }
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
