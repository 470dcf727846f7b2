#include "fields/raster_averaging.h"

#include <cmath>
#include <vector>

#include "app/program_state.h"
#include "fields/data_directory.h"
#include "fields/data_field.h"
#include "fields/raster.h"
#include "images/run_parameters.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/number_text.h"
#include "ui/pulldown_menu.h"

namespace pk {
namespace {

constexpr int16_t kSiteRingCount = 45;
constexpr int16_t kSiteRasterSize = 46;
constexpr int16_t kSiteFirstLeft = 47;
constexpr int16_t kSiteFirstCentre = 48;
constexpr int16_t kSiteRight = 49;
constexpr int16_t kSiteMean = 50;

// One column (or row) of the raster, indexed 1 .. n.
using Line = std::vector<float>;

// A raster line and its two sites: read, then write.
struct BorderLine {
  bool column;  // a column x = at, else a row y = at
  bool last;    // at = n, else at = 1
  int16_t readSite;
  int16_t writeSite;
};

class Averaging {
 public:
  Averaging(Machine& machine, int16_t rasterFile, int32_t n)
      : machine_(machine), file_(rasterFile), n_(n) {}

  float cell(int32_t x, int32_t y, int16_t site) {
    float v = 0;
    reportFieldError(machine_, readFieldSingle2D(machine_, file_, n_, x, y, v), site);
    return v;
  }
  void setCell(int32_t x, int32_t y, float v, int16_t site) {
    reportFieldError(machine_, writeFieldSingle2D(machine_, file_, n_, x, y, v), site);
  }
  void readColumn(int32_t x, Line& line, int16_t site) {
    for (int32_t y = 1; y <= n_; ++y) line[y] = cell(x, y, site);
  }

  // The mean of the 3 x 3 cells around (x, y), summed row by row in 32-bit floats.
  static float interiorMean(const Line& left, const Line& centre, const Line& right, int32_t y) {
    float s = 0;
    for (int32_t d = -1; d <= 1; ++d) s = ((s + left[y + d]) + centre[y + d]) + right[y + d];
    return s / 9;
  }

  // Reads the whole border line, then rewrites its inner cells with the mean of three.
  void averageBorderLine(const BorderLine& line, Line& scratch) {
    const int32_t at = line.last ? n_ : 1;
    const auto address = [&](int32_t k, int32_t& x, int32_t& y) {
      x = line.column ? at : k;
      y = line.column ? k : at;
    };
    int32_t x = 0, y = 0;
    for (int32_t k = 1; k <= n_; ++k) {
      address(k, x, y);
      scratch[k] = cell(x, y, line.readSite);
    }
    for (int32_t k = 2; k <= n_ - 1; ++k) {
      address(k, x, y);
      setCell(x, y, ((scratch[k - 1] + scratch[k]) + scratch[k + 1]) / 3, line.writeSite);
    }
  }

  int32_t size() const { return n_; }

 private:
  Machine& machine_;
  int16_t file_;
  int32_t n_;
};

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
  machine.graphics().locate(5, 1);
  machine.printLine(line);
}

// Columns 2 .. n - 1; m is the largest interior mean. False when the user stopped it.
bool averageInterior(Machine& machine, Averaging& raster, float& m) {
  const int32_t n = raster.size();
  Line left(n + 1), centre(n + 1), right(n + 1);
  raster.readColumn(1, left, kSiteFirstLeft);
  raster.readColumn(2, centre, kSiteFirstCentre);
  for (int32_t x = 2; x <= n - 1; ++x) {
    raster.readColumn(x + 1, right, kSiteRight);
    for (int32_t y = 2; y <= n - 1; ++y) {
      const float mean = Averaging::interiorMean(left, centre, right, y);
      if (mean > m) m = mean;
      raster.setCell(x, y, mean, kSiteMean);
    }
    left = centre;
    centre = right;
    if (machine.readKeyNoWait() == kEscape && abortAfterWarning(machine)) return false;
    const auto percent = static_cast<int32_t>(std::nearbyint(100.0 * x / n));
    showProgress(machine, formatNumber(percent) + cp437("% der Mittelung fertig"));
  }
  return true;
}

void averageBorders(Averaging& raster) {
  static constexpr BorderLine kBorders[] = {
      {true, false, 51, 52}, {true, true, 53, 54}, {false, false, 55, 56}, {false, true, 57, 58}};
  Line scratch(raster.size() + 1);
  for (const BorderLine& line : kBorders) raster.averageBorderLine(line, scratch);
}

}  // namespace

void averageRaster(Machine& machine, ProgramState& state) {
  if (!confirmAveraging(machine)) return;
  selectDataDirectory(machine, state);
  machine.setGraphicsMode();
  machine.clearScreen();
  const int16_t parametFile = state.run.parametFile;
  const int32_t ringCount = readRunParameter(machine, parametFile, 2, kSiteRingCount);
  const int64_t parametBytes = machine.fileSystem().fileSize(dataFieldPath(state, "paramet.dat"));
  if (!ringCountFits(ringCount, parametBytes)) {
    reportDamagedDataDirectory(machine);
    return;
  }
  const int32_t n = readRunParameter(machine, parametFile, ringCount + 7, kSiteRasterSize);
  if (!rasterSizeFits(n)) {
    reportDamagedDataDirectory(machine);
    return;
  }
  machine.graphics().locate(3, 1);
  machine.printLine(cp437("* * * * *  M i t t e l u n g  l ä u f t  * * * * * "));
  Averaging raster(machine, state.run.rasterFile, n);
  float m = 0;
  if (!averageInterior(machine, raster, m)) {
    machine.files().closeAll();  // left partly averaged, as the warning said
    return;
  }
  averageBorders(raster);
  showProgress(machine, cp437("100 % der Mittelung fertig"));
  // With every interior mean 0 there is nothing to divide by: the raster stays as averaged.
  if (m > 0) normaliseRaster(machine, state.run.rasterFile, m, n);
  machine.files().closeAll();
}

}  // namespace pk
