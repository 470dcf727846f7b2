// The stored-run readers: any bytes as the fields of a run directory go through the core's
// readers (the summary, every ray's fields) and the pictures the menu entries paint once the
// directory is chosen: the intensity image, both phase images (building the phase raster
// where it is missing), the printout and the averaging. None throws a data field error, and
// the work stays bounded by the files. The dialogs before them and the waits after them are
// left out: one machine paints every input, and every key it reads is Enter.
//
// The input's first byte chooses the picture; then comes a list of fields: one byte for the
// field, two for its length (least significant first), then its bytes. Fields the input does
// not name are missing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/data_field.h"
#include "core/phase_raster.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"
#include "core/stored_run.h"
#include "fuzz/fuzz_support.h"
#include "operations/averaging.h"
#include "operations/intensity_image.h"
#include "operations/phase_image.h"
#include "operations/print_menu.h"
#include "platform/machine.h"
#include "platform/null_backend.h"
#include "platform/program_exit.h"

namespace {

const char* const kFields[] = {pk::kParametField, pk::kRasterField, pk::kPhrasterField,
                               pk::kXkoordField,  pk::kYkoordField, pk::kDeltaField,
                               pk::kInullField};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

// Each field as the last entry of its name holds it, written once.
void writeFields(const std::string& dir, std::string_view input) {
  std::optional<std::string_view> fields[kFieldCount];
  size_t pos = 0;
  while (pos + 3 <= input.size()) {
    const size_t field = static_cast<unsigned char>(input[pos]) % kFieldCount;
    const size_t length = static_cast<unsigned char>(input[pos + 1]) |
                          static_cast<size_t>(static_cast<unsigned char>(input[pos + 2])) << 8;
    pos += 3;
    fields[field] = input.substr(pos, length);
    pos += fields[field]->size();
  }
  for (size_t field = 0; field < kFieldCount; ++field) {
    if (fields[field]) pk::fuzz::writeFile(dir + "/" + kFields[field], *fields[field]);
  }
}

void summary(const std::string& dir) {
  pk::DataFields fields(dir);
  pk::RunState run;
  run.dataDirectory = dir;
  if (!pk::hasDataField(fields.fileSystem(), run, pk::kParametField)) return;
  const int16_t file = fields.open(pk::dataFieldPath(run, pk::kParametField), 4);
  pk::computationSummaryLines(pk::readRunParameters(fields, file, 23).summary());
  fields.files().closeAll();
}

void rays(const std::string& dir) {
  pk::DataFields fields(dir);
  pk::RunState run;
  run.dataDirectory = dir;
  try {
    if (!pk::missingRayFields(fields.fileSystem(), run).any()) pk::readStoredRays(fields, run);
  } catch (const pk::ShortField&) {
    // a per-ray field shorter than the run: refused, as a reader of the whole run must
  }
  fields.files().closeAll();
}

// One picture as its menu entry paints it once the directory is chosen: on the graphics
// screen, the run's fields open where the entry opens them first.
void paint(pk::Machine& machine, const std::string& dir, bool openFields,
           void (*picture)(pk::Machine&, pk::RunState&)) {
  pk::RunState run;
  run.dataDirectory = dir;
  try {
    machine.setGraphicsMode();
    machine.clearScreen();
    if (openFields) pk::openRunFields(machine.dataFields(), run);
    picture(machine, run);
  } catch (const pk::ProgramExit&) {
    // an error end of the entry: its screen is painted
  }
  machine.files().closeAll();
}

void intensityImage(pk::Machine& m, pk::RunState& r) {
  pk::drawStoredIntensityImage(m, r);
}
void totalPhaseImage(pk::Machine& m, pk::RunState& r) {
  pk::drawStoredPhaseImage(m, r, pk::MapKind::PhaseTotal);
}
void moduloPhaseImage(pk::Machine& m, pk::RunState& r) {
  pk::drawStoredPhaseImage(m, r, pk::MapKind::PhaseModulo);
}
void printout(pk::Machine& m, pk::RunState& r) {
  pk::printRunReport(m, r, pk::PrintSize::Small);
}

struct Picture {
  void (*paint)(pk::Machine&, pk::RunState&);
  bool phase;  // needs the phase image's fields, and opens them itself
};
constexpr Picture kPictures[] = {{intensityImage, false},
                                 {totalPhaseImage, true},
                                 {moduloPhaseImage, true},
                                 {printout, false},
                                 {pk::averageOpenRaster, false}};
constexpr size_t kPictureCount = sizeof kPictures / sizeof kPictures[0];

void paintPicture(pk::Machine& machine, const std::string& dir, const Picture& picture) {
  pk::RunState run;
  run.dataDirectory = dir;
  const pk::FileSystem& files = machine.fileSystem();
  const bool present = picture.phase ? !pk::missingPhaseFields(files, run).any()
                                     : !pk::missingRunFields(files, run).any();
  if (present) paint(machine, dir, !picture.phase, picture.paint);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string dir = pk::fuzz::freshScratchDirectory();
  writeFields(dir, {reinterpret_cast<const char*>(data + 1), size - 1});
  static pk::NullBackend backend = [] {
    pk::NullBackend answering;
    answering.answerEveryReadWith("\r");
    return answering;
  }();
  // The printer takes every byte: /dev/null is ready.
  static pk::Machine machine(backend, dir, "/dev/null");
  try {
    summary(dir);
    rays(dir);
    paintPicture(machine, dir, kPictures[data[0] % kPictureCount]);
  } catch (const pk::FieldError& error) {
    pk::fuzz::require(false, pk::describeFieldError(error).c_str());
  }
  return 0;
}
