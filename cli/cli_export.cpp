// polariskop-cli export DIR --csv FILE: a stored run's rays as a table, one row per ray in
// ray order, for the user's own analysis.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/cp437.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/file_writing.h"
#include "core/stored_run.h"
#include "platform/machine.h"
#include "platform/null_backend.h"

namespace pk {
namespace {

// Turns the rays stored in a run's data directory into a CSV table. cliExport parses the words,
// checks that the directory and its ray fields exist, reads the rays through a Machine on a
// NullBackend, closes the data files and only then calls writeTable. That rebuilds the bundle grid
// from the stored parameters, so that ring, point and weight can stand beside each ray's stored
// values. writeTable returns its reason as text, empty on success, and cliExport prints it and
// picks the exit status.
constexpr const char* kHeader = "ray,ring,point,x,y,i0,delta,weight,status";

// The words of the command line, as given.
struct ExportWords {
  std::string directory;
  std::string csvFile;
};

void declareOptions(CommandLine& line, ExportWords& words) {
  CLI::App& options = line.options();
  options.add_option("DIR", words.directory, "the run's data directory")->required();
  options.add_option("--csv", words.csvFile, "the table to write")->type_name("FILE")->required();
}

// The separator goes in only once text holds something, so "a" and "b" give "a, b" and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Nine significant digits give every 32-bit float back exactly.
std::string floatText(float value) {
  // The longest results, such as -1.17549435e-38, take 15 characters and the ending null, so 32
  // bytes are enough.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// A ray's row of the table.
std::string rowOf(const StoredRays& rays, size_t r, const RayPlace& place, float weight) {
  // r counts from 0 but the ray column from 1: rays.x[0] stands in the row that begins with "1,".
  // The status has no stored field of its own here; it is worked out from i0.
  return std::to_string(r + 1) + ',' + std::to_string(place.ring) + ',' +
         std::to_string(place.point) + ',' + floatText(rays.x[r]) + ',' + floatText(rays.y[r]) +
         ',' + floatText(rays.i0[r]) + ',' + floatText(rays.delta[r]) + ',' + floatText(weight) +
         ',' + std::to_string(storedRayStatus(rays.i0[r])) + '\n';
}

// Empty, or why the file could not be written; written whole, or the old file stays.
std::string writeTable(const std::string& path, const StoredRays& rays) {
  // Places and weights are not stored with the rays but derived again from the run's parameters.
  // Both are indexed below with the ray's own r, so the grid must describe at least as many rays
  // as rays.x holds, in the same order.
  const BundleGrid grid = gridOfStoredRun(rays.parameters);
  const std::vector<RayPlace> places = rayPlaces(grid);
  const std::vector<float> weights = startingWeights(grid);
  FileReplacement table(path, NameOwner::User);
  // The && chain keeps stream() from being used when the replacement file could not be opened.
  bool written = table.ready() && std::fputs(kHeader, table.stream()) >= 0 &&
                 std::fputc('\n', table.stream()) != EOF;
  // Testing written in the condition ends the loop at the first failed row, so no later write can
  // replace the errno that the message below reports.
  for (size_t r = 0; written && r < rays.x.size(); ++r) {
    written = std::fputs(rowOf(rays, r, places[r], weights[r]).c_str(), table.stream()) >= 0;
  }
  // Asked before written, because written is false in this case too, and the reason then lies in
  // failure() and not in errno.
  if (!table.ready()) return "cannot write " + path + ": " + table.failure();
  if (!written) return "cannot write " + path + ": " + std::strerror(errno);
  // Rows may still sit in the stream's buffer after fputs has succeeded, so success is reported
  // only once commit() has succeeded as well.
  if (!table.commit()) return "cannot write " + path + ": " + table.failure();
  return {};
}

}  // namespace

const Command kExportCommand = {"export", "DIR --csv FILE",
                                "a stored run's rays as a table: ray, ring, point, x, y, i0, "
                                "delta, weight, status (0 passed, -1 lost)",
                                cliExport};

int cliExport(const Arguments& args) {
  CommandLine line(kExportCommand);
  ExportWords words;
  declareOptions(line, words);
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  }

  std::error_code ignored;
  // Made absolute from the process's working directory, so a relative --csv is not taken as
  // relative to the run's directory.
  const std::string csvPath = std::filesystem::absolute(words.csvFile, ignored).string();
  const std::string directory = std::filesystem::absolute(words.directory, ignored).string();
  NullBackend backend;
  Machine machine(backend, directory, "");
  if (!machine.fileSystem().isDirectory(machine.fileSystem().currentDirectory())) {
    std::cerr << "polariskop-cli export: " << words.directory << " is not a directory\n";
    return kExitBadArguments;
  }
  RunState run;
  run.dataDirectory = dataDirectoryOf(machine.fileSystem().currentDirectory());
  // Asked before anything is read, so that one message can list the missing files together.
  const MissingFields missing = missingRayFields(machine.fileSystem(), run);
  if (missing.any()) {
    std::cerr << "polariskop-cli export: " << words.directory
              << ": missing data fields in the directory: " << joined(missing.files) << "\n";
    return kExitBadArguments;
  }
  std::optional<StoredRays> rays;
  try {
    rays = readStoredRays(machine.dataFields(), run);
  } catch (const FieldError& error) {
    // An exception skips the closeAll() after the try block, so each handler closes the files
    // itself.
    machine.files().closeAll();
    std::cerr << "polariskop-cli export: " << describeFieldError(error) << "\n";
    return kExitFailed;
  } catch (const ShortField& field) {
    machine.files().closeAll();
    std::cerr << "polariskop-cli export: " << words.directory
              << ": damaged data directory: " << describeShortField(field) << "\n";
    return kExitFailed;
  }
  // All that writeTable needs is in rays by now, so no data file stays open while the table is
  // written.
  machine.files().closeAll();
  if (!rays) {
    std::cerr << "polariskop-cli export: " << words.directory << ": "
              << cp437ToUtf8(damagedDirectoryText()) << "\n";
    return kExitBadArguments;
  }
  const std::string failure = writeTable(csvPath, *rays);
  if (!failure.empty()) {
    std::cerr << "polariskop-cli export: " << failure << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace pk
