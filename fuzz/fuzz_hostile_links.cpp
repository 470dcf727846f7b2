// A data directory from anyone: its fields are files, or symbolic links to files outside it
// that exist or not, or to a directory. What writes into a data directory works on it, as the
// menu entries do once the directory is chosen: the phase raster built where it is missing,
// the averaging and a ray computation; a data field error may end any of them. Nothing outside the
// directory is created or changed, and no temporary file stays behind.
//
// The input is a list of fields: one byte for the field, one for its kind, two for its
// length (least significant first), then its bytes. Fields the input does not name are
// missing.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/averaging.h"
#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/phase_raster.h"
#include "core/ray_run.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"
#include "core/trace_plan.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kFields[] = {pk::kParametField, pk::kRasterField, pk::kPhrasterField,
                               pk::kXkoordField,  pk::kYkoordField, pk::kDeltaField,
                               pk::kInullField};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

enum Kind { kFile, kDanglingLink, kLinkToAFile, kLinkToADirectory, kKindCount };

void writeFields(const std::string& dir, const std::string& outside, std::string_view input) {
  size_t pos = 0;
  while (pos + 4 <= input.size()) {
    const char* name = kFields[static_cast<unsigned char>(input[pos]) % kFieldCount];
    const auto kind = static_cast<Kind>(static_cast<unsigned char>(input[pos + 1]) % kKindCount);
    const size_t length = static_cast<unsigned char>(input[pos + 2]) |
                          static_cast<size_t>(static_cast<unsigned char>(input[pos + 3])) << 8;
    pos += 4;
    const std::string_view bytes = input.substr(pos, length);
    pos += bytes.size();
    const std::string field = dir + "/" + name;
    const std::string target = outside + "/" + name;
    std::error_code ignored;
    fs::remove(field, ignored);
    switch (kind) {
      case kFile:
        pk::fuzz::writeFile(field, bytes);
        break;
      case kLinkToAFile:
        pk::fuzz::writeFile(target, bytes);
        [[fallthrough]];
      case kDanglingLink:
        fs::create_symlink(target, field, ignored);
        break;
      default:
        fs::create_symlink(outside, field, ignored);
        break;
    }
  }
}

// What a directory holds: each entry's kind and bytes.
std::map<std::string, std::string> contents(const std::string& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    entries[name] = fs::is_symlink(entry.symlink_status())
                        ? "link " + fs::read_symlink(entry.path()).string()
                        : pk::fuzz::readFile(entry.path().string());
  }
  return entries;
}

bool holdsATemporaryFile(const std::string& directory) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string()[0] == '.') return true;
  }
  return false;
}

// The traced rays of a small grid of the fixed data set, once.
const pk::TracedBundle& smallBundle() {
  static const pk::OpticsDataSet optics = pk::fixedData();
  static const pk::BundleGrid grid = pk::makeBundleGrid(2, 1, 16);
  static const pk::TracedBundle bundle =
      pk::traceBundle(pk::loadTracePlan(optics, 9), grid, 1, pk::LanePath::Widest);
  return bundle;
}

// The ring count and raster size of paramet.dat, when they fit a ray computation (as the
// menu entries check them before they read or write a raster).
std::optional<std::pair<int32_t, int32_t>> storedSizes(pk::DataFields& fields,
                                                       const pk::RunState& run) {
  const int32_t rings =
      pk::readRunParameter(fields, run.parametFile, pk::ParametLayout::rings(), 0);
  const int64_t bytes = fields.fileSystem().fileSize(pk::dataFieldPath(run, pk::kParametField));
  if (!pk::ringCountFits(rings, bytes)) return std::nullopt;
  const int32_t n =
      pk::readRunParameter(fields, run.parametFile, pk::ParametLayout{rings}.rasterSize(), 0);
  if (!pk::rasterSizeFits(n)) return std::nullopt;
  return std::pair{rings, n};
}

// The phase raster as a phase image builds it where it is missing.
void phaseRaster(const std::string& dir) {
  pk::DataFields fields(dir);
  pk::RunState run;
  run.dataDirectory = dir;
  try {
    const pk::FileSystem& files = fields.fileSystem();
    if (!pk::hasDataField(files, run, pk::kPhrasterField) &&
        !pk::missingPhaseFields(files, run).any()) {
      run.parametFile = fields.open(pk::dataFieldPath(run, pk::kParametField), 4);
      if (const auto sizes = storedSizes(fields, run)) {
        const pk::PhaseRasterSource source = pk::readPhaseRasterSource(fields, run, sizes->first);
        if (pk::perRayFieldsHoldRays(files, run, source.totalRays)) {
          pk::buildPhaseRaster(fields, run, source, sizes->second);
        }
      }
    }
  } catch (const pk::FieldError&) {
  }
  fields.files().closeAll();
}

// Mittelung as the menu entry runs it once the directory is chosen and checked.
void averaging(const std::string& dir) {
  pk::DataFields fields(dir);
  pk::RunState run;
  run.dataDirectory = dir;
  pk::AveragingObserver quiet;
  try {
    if (!pk::missingRunFields(fields.fileSystem(), run).any()) {
      pk::openRunFields(fields, run);
      if (const auto sizes = storedSizes(fields, run)) {
        pk::averageStoredRaster(fields, run, sizes->second, quiet);
      }
    }
  } catch (const pk::FieldError&) {
  }
  fields.files().closeAll();
}

void rayComputation(const std::string& dir) {
  static const pk::OpticsDataSet optics = pk::fixedData();
  static const pk::BundleGrid grid = pk::makeBundleGrid(2, 1, 16);
  static const pk::RunOptions options = [] {
    pk::RunOptions o;
    o.reflectingSurface = 9;
    o.dimensioning = pk::Dimensioning::Keep;
    return o;
  }();
  pk::DataFields fields(dir);
  pk::RunState run;
  run.dataDirectory = dir;
  pk::RunObserver quiet;
  try {
    pk::createRunFields(fields, grid, run);
    pk::storeRun(fields, {optics, grid, options}, smallBundle(), run, quiet);
  } catch (const pk::FieldError&) {
  }
  fields.files().closeAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string scratch = pk::fuzz::freshScratchDirectory();
  const std::string dir = scratch + "/lauf";
  const std::string outside = scratch + "/home";
  fs::create_directories(dir);
  fs::create_directories(outside);
  writeFields(dir, outside, {reinterpret_cast<const char*>(data), size});
  const std::map<std::string, std::string> before = contents(outside);
  phaseRaster(dir);
  averaging(dir);
  pk::fuzz::require(contents(outside) == before, "a file outside the directory was written");
  rayComputation(dir);
  pk::fuzz::require(contents(outside) == before, "the run wrote outside the directory");
  pk::fuzz::require(!holdsATemporaryFile(dir), "a temporary file stayed behind");
  return 0;
}
