// Ausführen > Mittelung: the confirmation, the stored run and the averaging with its progress.
#include "operations/averaging.h"

#include <cmath>

#include "base/cp437.h"
#include "base/number_text.h"
#include "base/text.h"
#include "core/averaging.h"
#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/raster.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"
#include "operations/data_directory.h"
#include "operations/ray_computation.h"
#include "platform/machine.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

// The box covers 48 x 5 cells, but a rectangle of 50 x 6 is saved, and the restore has to name the
// same one or part of the screen keeps the box. Any key other than j or J counts as a refusal.
bool confirmAveraging(Machine& machine) {
  TextScreen& text = machine.text();
  text.saveRect(17, 10, 50, 6);
  text.drawFrameBox(17, 10, 48, 5, kBoxAttr, 4, 1);
  text.writeText(19, 11, cp437("    Die Mittelungsprozedur verändert die"), kBoxAttr);
  text.writeText(19, 12, cp437("gespeicherten Datenfelder im Zielverzeichnis"), kBoxAttr);
  text.writeText(19, 13, cp437("Soll die Mittelung durchgeführt werden (J/N)"), kBoxAttr);
  const std::string key = machine.readKeyWait();
  text.restoreRect(17, 10, 50, 6);
  return lowerCase(key) == "j";
}

// Esc during the interior pass: true when the user chose to stop there.
bool abortAfterWarning(Machine& machine) {
  // Any answer but j or J resumes the averaging, so a stray key cannot leave the raster half
  // averaged.
  machine.bell();
  machine.printLine("");
  machine.printLine(
      cp437("Warnung: Das Datenfeld im Zielverzeichnis ist noch nicht vollständig gemittelt!"));
  machine.printLine(cp437("trotzdem abbrechen (J/N)"));
  if (lowerCase(machine.readKeyWait()) == "j") return true;
  machine.printLine(cp437("Mittelung wird fortgesetzt."));
  return false;
}

void showProgress(Machine& machine, const std::string& line) {
  // Going back to row 5 before each line lets a new progress line replace the one before it.
  machine.graphics().locate(5, 1);
  machine.printLine(line);
}

// Esc between two columns asks whether to stop; every finished column shows its percentage.
class AveragingScreen : public AveragingObserver {
 public:
  explicit AveragingScreen(Machine& machine) : machine_(machine) {}
  bool stopRequested() override {
    // The key is polled without waiting, so the averaging runs on; only Esc brings up the warning,
    // and only a confirmed warning stops the pass.
    return machine_.readKeyNoWait() == kEscape && abortAfterWarning(machine_);
  }
  void columnAveraged(int32_t x, int32_t n) override {
    // The factor 100.0 makes this a floating-point division. In the default rounding mode halves
    // go to the even number: x = 1 of n = 8 gives 12.5 and shows 12.
    const auto percent = static_cast<int32_t>(std::nearbyint(100.0 * x / n));
    showProgress(machine_, formatNumber(percent) + cp437("% der Mittelung fertig"));
  }
  void bordersAveraged() override { showProgress(machine_, cp437("100 % der Mittelung fertig")); }
  void normalising(float m) override { showRasterMaximum(machine_, m); }

 private:
  Machine& machine_;
};

}  // namespace

void averageRaster(Machine& machine, RunState& run) {
  if (!confirmAveraging(machine)) return;
  // Comes after the confirmation, so a refusal leaves the directory choice untouched, and before
  // the averaging, which reads run.parametFile.
  selectDataDirectory(machine, run);
  averageOpenRaster(machine, run);
}

void averageOpenRaster(Machine& machine, RunState& run) {
  machine.setGraphicsMode();
  machine.clearScreen();
  DataFields& fields = machine.dataFields();
  const int16_t parametFile = run.parametFile;
  // The ring count has to be read first, because the position of the raster size in paramet.dat
  // depends on it.
  const int32_t ringCount =
      readRunParameter(fields, parametFile, ParametLayout::rings(), site::averaging::kRingCount);
  const int64_t parametBytes = machine.fileSystem().fileSize(dataFieldPath(run, kParametField));
  // Checked before the count is used to find an element: N = 10, for example, needs a file that
  // holds 19 elements.
  if (!ringCountFits(ringCount, parametBytes)) {
    reportDamagedDataDirectory(machine);
    return;
  }
  const int32_t n = readRunParameter(fields, parametFile, ParametLayout{ringCount}.rasterSize(),
                                     site::averaging::kRasterSize);
  if (!rasterSizeFits(n)) {
    reportDamagedDataDirectory(machine);
    return;
  }
  machine.graphics().locate(3, 1);
  machine.printLine(cp437("* * * * *  M i t t e l u n g  l ä u f t  * * * * * "));
  AveragingScreen screen(machine);
  averageStoredRaster(fields, run, n, screen);
  // The two early returns above need no such call, since reportDamagedDataDirectory closes the
  // files itself.
  machine.files().closeAll();
}

}  // namespace pk
