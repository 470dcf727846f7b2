// polariskop-cli export DIR --csv FILE: a stored run's rays as a table, one row per ray in
// ray order, for the user's own analysis.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "base/cp437.h"
#include "cli/cli_commands.h"
#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/stored_run.h"
#include "platform/machine.h"
#include "platform/null_backend.h"

namespace pk {
namespace {

constexpr int kBadArguments = 2;
constexpr int kFailed = 1;

constexpr const char* kHeader = "ray,ring,point,x,y,i0,delta,weight,status";

int usage(const std::string& why) {
  std::cerr << "polariskop-cli export: " << why << "\n"
            << "usage: polariskop-cli export DIR --csv FILE\n";
  return kBadArguments;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Nine significant digits give every 32-bit float back exactly.
std::string floatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Empty, or why the file could not be written.
std::string writeTable(const std::string& path, const StoredRays& rays) {
  const BundleGrid grid = gridOfStoredRun(rays.parameters);
  const std::vector<RayPlace> places = rayPlaces(grid);
  const std::vector<float> weights = startingWeights(grid);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + path;
  out << kHeader << '\n';
  for (size_t r = 0; r < rays.x.size(); ++r) {
    out << r + 1 << ',' << places[r].ring << ',' << places[r].point << ',' << floatText(rays.x[r])
        << ',' << floatText(rays.y[r]) << ',' << floatText(rays.i0[r]) << ','
        << floatText(rays.delta[r]) << ',' << floatText(weights[r]) << ','
        << storedRayStatus(rays.i0[r]) << '\n';
  }
  out.close();
  if (!out) return "cannot write " + path;
  return {};
}

}  // namespace

int cliExport(const Arguments& args) {
  if (args.empty()) return usage("a data directory is needed");
  std::string csvFile;
  for (size_t k = 1; k < args.size(); ++k) {
    const std::string& option = args[k];
    if (option != "--csv") return usage("unknown option '" + option + "'");
    if (k + 1 >= args.size()) return usage("'" + option + "' needs a value");
    csvFile = args[++k];
  }
  if (csvFile.empty()) return usage("--csv FILE is needed");

  std::error_code ignored;
  const std::string csvPath = std::filesystem::absolute(csvFile, ignored).string();
  const std::string directory = std::filesystem::absolute(args[0], ignored).string();
  NullBackend backend;
  Machine machine(backend, directory, "");
  if (!machine.fileSystem().isDirectory(machine.fileSystem().currentDirectory())) {
    std::cerr << "polariskop-cli export: " << args[0] << " is not a directory\n";
    return kBadArguments;
  }
  RunState run;
  run.dataDirectory = dataDirectoryOf(machine.fileSystem().currentDirectory());
  const MissingFields missing = missingRayFields(machine.fileSystem(), run);
  if (missing.any()) {
    std::cerr << "polariskop-cli export: " << args[0]
              << ": missing data fields in the directory: " << joined(missing.files) << "\n";
    return kBadArguments;
  }
  std::optional<StoredRays> rays;
  try {
    rays = readStoredRays(machine.dataFields(), run);
  } catch (const FieldError& error) {
    machine.files().closeAll();
    std::cerr << "polariskop-cli export: " << describeFieldError(error) << "\n";
    return kFailed;
  }
  machine.files().closeAll();
  if (!rays) {
    std::cerr << "polariskop-cli export: " << args[0] << ": " << cp437ToUtf8(damagedDirectoryText())
              << "\n";
    return kBadArguments;
  }
  const std::string failure = writeTable(csvPath, *rays);
  if (!failure.empty()) {
    std::cerr << "polariskop-cli export: " << failure << "\n";
    return kFailed;
  }
  return 0;
}

}  // namespace pk
