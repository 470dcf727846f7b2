// The stored-run readers: any bytes as the fields of a run directory go through the summary,
// the intensity image, both phase images (building the phase raster where it is missing),
// the printout and the averaging, as the menu entries run them on the headless machine.
// None throws a data field error, and the work stays bounded by the files.
//
// The input is a list of fields: one byte for the field, two for its length (least
// significant first), then its bytes. Fields the input does not name are missing.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/key_script.h"
#include "core/data_field.h"
#include "core/phase_raster.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"
#include "fuzz/fuzz_support.h"
#include "operations/averaging.h"
#include "operations/intensity_image.h"
#include "operations/phase_image.h"
#include "operations/print_menu.h"

namespace {

const char* const kFields[] = {pk::kParametField, pk::kRasterField, pk::kPhrasterField,
                               pk::kXkoordField,  pk::kYkoordField, pk::kDeltaField,
                               pk::kInullField};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

void writeFields(const std::string& dir, std::string_view input) {
  size_t pos = 0;
  while (pos + 3 <= input.size()) {
    const size_t field = static_cast<unsigned char>(input[pos]) % kFieldCount;
    const size_t length = static_cast<unsigned char>(input[pos + 1]) |
                          static_cast<size_t>(static_cast<unsigned char>(input[pos + 2])) << 8;
    pos += 3;
    const std::string_view bytes = input.substr(pos, length);
    pk::fuzz::writeFile(dir + "/" + kFields[field], bytes);
    pos += bytes.size();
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

// One menu entry on the headless machine started in the directory: the boxes of the
// directory selection, Esc in the selector, time for the drawing, a key for what it shows.
void throughTheMenu(const std::string& dir, const std::string& answers,
                    const pk::ProgramBody& entry) {
  pk::ReplayOptions options;
  options.directory = dir;
  options.printerFile = "/dev/null";  // takes every byte: the printer is ready
  pk::runScript(answers + "wait 6\nkey esc\nwait 300\ntype x\n", options, entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = pk::fuzz::freshScratchDirectory();
  writeFields(dir, {reinterpret_cast<const char*>(data), size});
  try {
    summary(dir);
    throughTheMenu(dir, "",
                   [](pk::Machine& m, pk::ProgramState& s) { pk::showIntensityImage(m, s.run); });
    for (const pk::MapKind kind : {pk::MapKind::PhaseTotal, pk::MapKind::PhaseModulo}) {
      throughTheMenu(dir, "", [kind](pk::Machine& m, pk::ProgramState& s) {
        pk::showPhaseImage(m, s.run, kind);
      });
    }
    throughTheMenu(dir, "", [](pk::Machine& m, pk::ProgramState& s) {
      pk::printIntensityImage(m, s.run, pk::PrintSize::Small);
    });
    throughTheMenu(dir, "type j\n",
                   [](pk::Machine& m, pk::ProgramState& s) { pk::averageRaster(m, s.run); });
  } catch (const pk::FieldError& error) {
    pk::fuzz::require(false, pk::describeFieldError(error).c_str());
  }
  return 0;
}
