// Datei > Optikdaten laden / speichern, Datei > Festdaten lesen.
#include <utility>

#include "base/cp437.h"
#include "core/fixed_data.h"
#include "core/optics_file.h"
#include "operations/optics_operations.h"
#include "operations/surface_questions.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

namespace pk {

// An unsuitable data set is refused before a file name is asked for. Escape in the file dialog
// leaves the data set and its name unchanged.
bool saveOpticsFile(Machine& machine, OpticsDataSet& optics) {
  if (!requireMeaningfulDataSet(machine, optics)) return false;
  const std::string name = selectTargetFile(machine, "*.opt", "*.opt");
  if (name == kEscape) return false;
  // The new name is set first, so the data set handed to the writer already carries it.
  optics.dataSetName = name;
  writeOpticsFile(machine.dataFields(), name, optics);
  machine.files().closeAll();
  return true;
}

bool loadOpticsFile(Machine& machine, OpticsDataSet& optics) {
  const std::string name = selectFile(machine, "*.opt");
  if (name == kEscape) return false;
  // The file is read into a separate object, so an invalid one leaves the current data set as it
  // was.
  std::optional<OpticsDataSet> loaded = readOpticsFile(machine.dataFields(), name);
  machine.files().closeAll();
  if (!loaded) {
    showMessageBox(machine, cp437("keine gültige Optikdatei"), 3);
    return false;
  }
  // The chosen file name replaces any name that came with the loaded data.
  loaded->dataSetName = name;
  optics = std::move(*loaded);
  return true;
}

// Replaces the whole data set without asking.
void loadFixedData(Machine& machine, OpticsDataSet& optics) {
  optics = fixedData();
  showMessageBox(machine, cp437("o.k."), 0.5f);
}

}  // namespace pk
