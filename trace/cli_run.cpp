// polariskop-cli run: one ray computation into a data directory, without dialogs. Every
// argument is checked before anything is created; the run then writes exactly the files
// the interactive run writes.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "app/cli_commands.h"
#include "app/program_state.h"
#include "fields/data_directory.h"
#include "optics/optics_file.h"
#include "optics/optics_operations.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "platform/screen_render.h"
#include "trace/bundle_grid.h"
#include "trace/computation_summary.h"
#include "trace/ray_run.h"
#include "trace/surface_trace.h"
#include "ui/number_text.h"
#include "ui/pulldown_menu.h"

namespace pk {
namespace {

// Turns a command line into one ray computation and reports it on the standard streams. The
// arguments become a RunRequest, which is checked first by itself, then against the file system
// and the optics; a refusal travels as a BadArgument to cliRun. Only then are grid, options and
// data directory put into the ProgramState that the computation reads. Hooks carry progress and
// surface overlap out of the computation, and an overlap or a data field error ends it by a
// ProgramExit. The summary goes to standard output, everything else to standard error.
constexpr int kBadArguments = 2;
constexpr int kOverlapStatus = 3;
constexpr int kRunFailed = 1;
constexpr int kProgressBarWidth = 40;

// No window and no keyboard: every key read finds Enter, so a prompt never blocks; the
// clock is the real one.
class CliBackend : public Backend {
 public:
  void attach(const Display&) override {}
  std::string pollKey() override { return "\r"; }
  bool altHeld() override { return false; }
  // Counts from an arbitrary moment, so only the difference of two calls means something; setting
  // the system clock does not disturb it.
  double elapsedSeconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int secondsOfDay() override {
    const std::time_t now = std::time(nullptr);
    // The result points to storage that a later call may overwrite, so its fields are used at
    // once.
    const std::tm* local = std::localtime(&now);
    return local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
  }
  void tone(double, double) override {}
  void bell() override {}
};

// The defaults stand for options that may be left out: output form "i", no progress bar, and an
// empty pngFile for no picture. radiusText is kept so that a message can quote the radius as
// typed, not as rounded to float.
struct RunRequest {
  bool fixed = false;
  std::string optFile;
  float radius = 0;
  std::string radiusText;  // as given
  int16_t rings = 0;
  int16_t outer = 0;
  int16_t mirror = 0;
  std::string output = "i";
  std::string dimensioning;
  std::string outDirectory;
  std::string pngFile;
  bool progress = false;
};

// Carries the message without the program's name, which cliRun puts in front. It has no base
// class, so a handler for std::exception would not catch it.
class BadArgument {
 public:
  explicit BadArgument(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The whole text has to be a number: "12mm" stops strtod at the m and gives nothing. "nan", "inf"
// and values too large for a double, such as "1e999", are refused as not finite.
std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Any spelling of a whole value will do, so "1e1" is 10, while "2.5" is refused. The range is
// tested on the double because converting a value that does not fit int16_t is undefined.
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

std::string parseLetter(const std::string& option, const std::string& text,
                        bool (*allowed)(const std::string&), const char* choices) {
  // Lowered before the test, so "K" is taken as "k" and the request holds only small letters.
  const std::string letter = lowerCase(text);
  if (!allowed(letter)) {
    throw BadArgument(option + " '" + text + "' is none of " + choices);
  }
  return letter;
}

// Collects the values as text first and converts them afterwards, so unknown, repeated and missing
// options are reported before any malformed number. The word after a valued option is its value
// whatever it looks like, which lets "--radius -5" reach the range check.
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
    static const char* const kValued[] = {"--opt",    "--radius", "--rings", "--outer", "--mirror",
                                          "--output", "--dim",    "--out",   "--png"};
    bool known = false;
    for (const char* name : kValued) known = known || option == name;
    if (!known) throw BadArgument("unknown argument '" + option + "'");
    if (i + 1 >= args.size()) throw BadArgument(option + " needs a value");
    if (values.count(option) != 0) throw BadArgument(option + " given twice");
    if (option == "--opt") {
      if (optics) throw BadArgument("give one of --fixed and --opt FILE, not both");
      optics = true;
    }
    // Steps over the value, so that the loop does not read it as the next option.
    values[option] = args[++i];
  }
  if (!optics) throw BadArgument("give the optics: --fixed or --opt FILE");
  for (const char* required : {"--radius", "--rings", "--outer", "--mirror", "--dim", "--out"}) {
    if (values.count(required) == 0) throw BadArgument(std::string(required) + " is missing");
  }
  // Reading with [] adds an empty entry for an absent option: optFile is empty with --fixed, and
  // pngFile below without --png. A test with count() therefore has to come before such a read of
  // the same option.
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
    request.output = parseLetter("--output", values["--output"], isOutputForm, "k, p, i, r");
  }
  request.dimensioning = parseLetter("--dim", values["--dim"], isDimensioning, "r, e");
  request.outDirectory = values["--out"];
  request.pngFile = values["--png"];
  return request;
}

// The fixed data is loaded straight into the state and returned as a copy. A file is read into a
// local set instead, so a broken one never reaches state.optics.
OpticsDataSet loadOptics(Machine& machine, ProgramState& state, const RunRequest& request) {
  if (request.fixed) {
    loadFixedData(machine, state);
    return state.optics;
  }
  OpticsDataSet optics;
  int16_t fileNumber = 0;
  const bool complete = readOpticsFile(machine, request.optFile, optics, fileNumber);
  // Comes before the check so that a refused file is closed too.
  machine.files().closeAll();
  if (!complete || optics.surfaceCount < 10) {
    throw BadArgument("--opt '" + request.optFile + "' is not a readable optics data file");
  }
  optics.dataSetName = std::filesystem::path(request.optFile).filename().string();
  return optics;
}

// The radius is checked first, so a grid is built only from an accepted one. This grid serves the
// capacity check alone; cliRun builds it again from the same three values.
void checkAgainstOptics(const RunRequest& request, const OpticsDataSet& optics) {
  if (checkBundleRadius(request.radius, optics) != RadiusVerdict::Accepted) {
    std::ostringstream text;
    // fh holds the square of the free radius, so the root is shown: 625 would appear as 25.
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
  // Stored as absolute because cliRun later changes the machine's current directory. A missing
  // directory passes, as cliRun creates it.
  request.outDirectory = out;
  if (!request.pngFile.empty()) {
    const std::string png = files.resolve(request.pngFile);
    const std::string parent = std::filesystem::path(png).parent_path().string();
    // The picture's parent directory has to exist already at this point, before the output
    // directory is created.
    if (files.isDirectory(png) || !files.isDirectory(parent)) {
      throw BadArgument("--png '" + request.pngFile + "' cannot be written");
    }
    request.pngFile = png;
  }
}

// Needs a total above zero. With 500 of 2000 rays it draws 10 of 40 marks and 25 %. The products
// are formed in 64 bits, since done * 100 leaves the 32-bit range above 21474836 rays. The
// carriage return redraws the same line, so other output has to end that line first.
void drawProgress(int32_t done, int32_t total) {
  const int filled = static_cast<int>(int64_t{done} * kProgressBarWidth / total);
  const int percent = static_cast<int>(int64_t{done} * 100 / total);
  std::cerr << "\r[" << std::string(filled, '#') << std::string(kProgressBarWidth - filled, ' ')
            << "] " << percent << " % (" << done << " of " << total << " rays)" << std::flush;
}

void printScreenText(std::ostream& out, const GraphicsScreen& screen) {
  for (int row = 1; row <= GraphicsScreen::kTextRows; ++row) {
    std::string line = cp437ToUtf8(screen.textRowString(row));
    // On a blank row the search gives npos, and adding 1 wraps to 0, so the whole line is erased
    // and then skipped.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) out << line << '\n';
  }
}

}  // namespace

// Returns 0 on success, 2 for a refused argument or an output directory that cannot be created, 3
// for a surface overlap, and 1 for a data field error or a picture that could not be written.
int cliRun(const Arguments& args) {
  CliBackend backend;
  Machine machine(backend, std::filesystem::current_path().string(), "");
  ProgramState state;
  RunRequest request;
  try {
    request = parseArguments(args);
    checkPaths(request, machine.fileSystem());
    state.optics = loadOptics(machine, state, request);
    checkAgainstOptics(request, state.optics);
  } catch (const BadArgument& bad) {
    std::cerr << "polariskop-cli run: " << bad.text() << '\n';
    return kBadArguments;
  }
  const std::string& out = request.outDirectory;
  std::error_code error;
  // With an error code the call reports failure without throwing; a directory that already exists
  // is no error.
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
  // Has to come before the next call, which takes the current directory as the data directory, and
  // after loadOptics, which was given the --opt path as typed.
  machine.fileSystem().changeDirectory(out);
  takeCurrentDirectoryAsDataDirectory(machine, state);

  RunHooks hooks;
  if (request.progress) hooks.progress = drawProgress;
  // Throwing is what stops the computation; the distinct status lets the handler below tell an
  // overlap from a data field error.
  hooks.overlap = [&](const SurfaceOverlap& overlap) {
    if (request.progress) std::cerr << '\n';
    for (const std::string& line : overlapMessageLines(overlap.surface)) {
      std::cerr << cp437ToUtf8(line) << '\n';
    }
    throw ProgramExit{kOverlapStatus};
  };
  std::string start;
  try {
    openRunDirectory(machine, state);
    start = computeRays(machine, state, hooks);
  } catch (const ProgramExit& exit) {
    // The exception may have left output files open, so they are closed on both ways out.
    machine.files().closeAll();
    // The hook has already printed the overlap message, so no screen text is added.
    if (exit.status == kOverlapStatus) return kOverlapStatus;
    // A data field error: its screen says what went wrong.
    if (request.progress) std::cerr << '\n';
    printScreenText(std::cerr, machine.graphics());
    return kRunFailed;
  }
  if (request.progress) std::cerr << '\n';
  const std::string computationTime = showComputationTime(machine, start);
  machine.files().closeAll();
  for (const std::string& line : computationSummaryLines(summaryOfRun(state))) {
    std::cout << cp437ToUtf8(line) << '\n';
  }
  std::cout << cp437ToUtf8(computationTime) << '\n';
  if (!request.pngFile.empty()) {
    std::string why;
    // The data files and the summary are finished by now; a failure here changes only the exit
    // status and adds the reason.
    if (!writePng(request.pngFile, renderGraphics(machine.graphics()), &why)) {
      std::cerr << "polariskop-cli run: " << why << '\n';
      return kRunFailed;
    }
  }
  return 0;
}

}  // namespace pk
