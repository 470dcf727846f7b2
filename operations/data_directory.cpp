/*
 * Takes the user from choosing a directory to having its fields open. The selector works by
 * changing the current directory, which is then copied into run.dataDirectory; the required fields
 * are looked for there before they are opened. The two failure paths differ: missing fields end
 * the program through an exception, while a damaged directory only closes the files and lets the
 * caller go on.
 */
#include "operations/data_directory.h"

#include "base/cp437.h"
#include "core/run_directory.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

namespace pk {

void askForDataDirectory(Machine& machine, RunState& run) {
  walkToDirectory(machine, cp437("Aus welchem Verzeichnis sollen die Datenfelder gelesen werden?"),
                  "*.dat");
  takeCurrentDirectoryAsDataDirectory(machine, run);
}

void takeCurrentDirectoryAsDataDirectory(Machine& machine, RunState& run) {
  run.dataDirectory = dataDirectoryOf(machine.fileSystem().currentDirectory());
}

void abortForMissingFields(Machine& machine, const MissingFields& missing) {
  for (const std::string& line : missing.lines) machine.printLine(line);
  machine.bell();
  machine.printLine("");
  machine.printLine(cp437("P r o g r a m m a b b r u c h !"));
  machine.printLine("");
  machine.printLine(cp437("bitte eine Taste drücken!"));
  machine.beforeErrorEnd();
  // Waits so that the lines can be read before the program ends.
  machine.readKeyWait();
  machine.files().closeAll();
  throw ProgramExit{kErrorEndStatus};
}

void reportDamagedDataDirectory(Machine& machine) {
  machine.bell();
  machine.printLine(damagedDirectoryText());
  machine.printLine("");
  machine.printLine(cp437("bitte eine Taste drücken!"));
  machine.readKeyWait();
  machine.files().closeAll();
}

void selectDataDirectory(Machine& machine, RunState& run) {
  askForDataDirectory(machine, run);
  machine.setGraphicsMode();
  machine.clearScreen();
  // Checked before opening, so the user gets the list of missing fields instead of an error from
  // openRunFields.
  const MissingFields missing = missingRunFields(machine.fileSystem(), run);
  if (missing.any()) abortForMissingFields(machine, missing);
  openRunFields(machine.dataFields(), run);
}

}  // namespace pk
