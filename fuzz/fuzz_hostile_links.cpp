// A data directory from anyone: its fields are files, or symbolic links to files outside it
// that exist or not, or to a directory. What writes into a data directory works on it, as the
// menu entries do once the directory is chosen: the phase raster built where it is missing,
// the averaging or a ray computation; a data field error may end any of them. Nothing outside
// the directory is created or changed, and no temporary file stays behind.
//
// The input's first byte chooses the operation; then comes a list of fields: one byte for the
// field, one for its kind, two for its length (least significant first), then its bytes.
// Fields the input does not name are missing.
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

// The directory and the files outside it that an input describes: each field as the last
// entry of its name makes it, each file outside as the last link of its name to a file
// wrote it. Each is created once, however often the input names it.
void writeFields(const std::string& dir, const std::string& outside, std::string_view input) {
  struct Field {
    Kind kind;
    std::string_view bytes;
  };
  std::optional<Field> fields[kFieldCount];
  std::optional<std::string_view> targets[kFieldCount];
  size_t pos = 0;
  while (pos + 4 <= input.size()) {
    const size_t field = static_cast<unsigned char>(input[pos]) % kFieldCount;
    const auto kind = static_cast<Kind>(static_cast<unsigned char>(input[pos + 1]) % kKindCount);
    const size_t length = static_cast<unsigned char>(input[pos + 2]) |
                          static_cast<size_t>(static_cast<unsigned char>(input[pos + 3])) << 8;
    pos += 4;
    const std::string_view bytes = input.substr(pos, length);
    pos += bytes.size();
    fields[field] = Field{kind, bytes};
    if (kind == kLinkToAFile) targets[field] = bytes;
  }
  for (size_t field = 0; field < kFieldCount; ++field) {
    const std::string path = dir + "/" + kFields[field];
    const std::string target = outside + "/" + kFields[field];
    if (targets[field]) pk::fuzz::writeFile(target, *targets[field]);
    if (!fields[field]) continue;
    std::error_code ignored;
    switch (fields[field]->kind) {
      case kFile:
        pk::fuzz::writeFile(path, fields[field]->bytes);
        break;
      case kLinkToAFile:
      case kDanglingLink:
        fs::create_symlink(target, path, ignored);
        break;
      default:
        fs::create_symlink(outside, path, ignored);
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
    // Two threads write the per-ray fields side by side, as many do.
    pk::storeRun(fields, {optics, grid, options, 2}, smallBundle(), run, quiet);
  } catch (const pk::FieldError&) {
  }
  fields.files().closeAll();
}

struct Operation {
  void (*work)(const std::string& dir);
  const char* wroteOutside;
};
constexpr Operation kOperations[] = {{phaseRaster, "the phase raster wrote outside the directory"},
                                     {averaging, "the averaging wrote outside the directory"},
                                     {rayComputation, "the run wrote outside the directory"}};
constexpr size_t kOperationCount = sizeof kOperations / sizeof kOperations[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Both directories stay from input to input: only what they hold is new.
  static const std::string dir = pk::fuzz::scratchDirectory() + "/lauf";
  static const std::string outside = pk::fuzz::scratchDirectory() + "/home";
  pk::fuzz::emptyDirectory(dir);
  pk::fuzz::emptyDirectory(outside);
  writeFields(dir, outside, {reinterpret_cast<const char*>(data + 1), size - 1});
  const Operation& operation = kOperations[data[0] % kOperationCount];
  const std::map<std::string, std::string> before = contents(outside);
  operation.work(dir);
  pk::fuzz::require(contents(outside) == before, operation.wroteOutside);
  pk::fuzz::require(!holdsATemporaryFile(dir), "a temporary file stayed behind");
  return 0;
}
