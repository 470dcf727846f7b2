/*
 * Settles which directory a stored run is read from and opens its two files. The chosen path is
 * kept in state.run.dataDirectory, from which every later field path is built, so it must be set
 * before a field is looked up or opened. Missing fields end the program by an exception, while a
 * damaged directory is only reported and control returns to the caller.
 */
#include "fields/data_directory.h"

#include "app/program_state.h"
#include "fields/data_field.h"
#include "filesel/file_selector.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

constexpr int kFourByteRecords = 4;  // raster.dat holds singles, paramet.dat longs

}  // namespace

void askForDataDirectory(Machine& machine, ProgramState& state) {
  walkToDirectory(machine, cp437("Aus welchem Verzeichnis sollen die Datenfelder gelesen werden?"),
                  "*.dat");
  takeCurrentDirectoryAsDataDirectory(machine, state);
}

void takeCurrentDirectoryAsDataDirectory(Machine& machine, ProgramState& state) {
  std::string directory = machine.fileSystem().currentDirectory();
  // "/daten/" becomes "/daten" and "/" becomes "", from which dataFieldPath still makes
  // "/raster.dat".
  if (!directory.empty() && directory.back() == '/') directory.pop_back();
  state.run.dataDirectory = directory;
}

std::string dataFieldPath(const ProgramState& state, const std::string& fileName) {
  return state.run.dataDirectory + "/" + fileName;
}

bool hasDataField(Machine& machine, const ProgramState& state, const std::string& fileName) {
  return machine.fileSystem().isRegularFile(dataFieldPath(state, fileName));
}

MissingFields missingRunFields(Machine& machine, const ProgramState& state) {
  MissingFields missing;
  for (const char* name : {"raster.dat", "paramet.dat"}) {
    if (hasDataField(machine, state, name)) continue;
    missing.files.push_back(name);
    // The name is plain ASCII, the same in code page 437, so it is appended without conversion.
    missing.lines.push_back(cp437("Fehlendes Datenfeld ") + name);
  }
  return missing;
}

// Call this only after missingRunFields found nothing: openDataField would create an absent file
// empty instead of failing.
void openRunFields(Machine& machine, ProgramState& state) {
  state.run.rasterFile =
      openDataField(machine, dataFieldPath(state, "raster.dat"), kFourByteRecords);
  state.run.parametFile =
      openDataField(machine, dataFieldPath(state, "paramet.dat"), kFourByteRecords);
}

void abortForMissingFields(Machine& machine, const MissingFields& missing) {
  for (const std::string& line : missing.lines) machine.printLine(line);
  machine.bell();
  machine.printLine("");
  machine.printLine(cp437("P r o g r a m m a b b r u c h !"));
  machine.printLine("");
  machine.printLine(cp437("bitte eine Taste drücken!"));
  machine.readKeyWait();
  // Files are closed before the throw, once the user has seen the text and pressed a key.
  machine.files().closeAll();
  throw ProgramExit{kErrorEndStatus};
}

std::string damagedDirectoryText() {
  return cp437("Datenverzeichnis beschädigt: paramet.dat passt nicht zu einem Rechenlauf");
}

void reportDamagedDataDirectory(Machine& machine) {
  machine.bell();
  machine.printLine(damagedDirectoryText());
  machine.printLine("");
  machine.printLine(cp437("bitte eine Taste drücken!"));
  machine.readKeyWait();
  machine.files().closeAll();
}

void selectDataDirectory(Machine& machine, ProgramState& state) {
  askForDataDirectory(machine, state);
  machine.setGraphicsMode();
  machine.clearScreen();
  const MissingFields missing = missingRunFields(machine, state);
  // Does not return when a field is missing, so the opening below sees both files present.
  if (missing.any()) abortForMissingFields(machine, missing);
  openRunFields(machine, state);
}

}  // namespace pk
