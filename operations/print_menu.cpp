/*
 * Prints a stored run as a heading, a copy of the intensity image from the graphics screen and a
 * block of parameters. printIntensityImage checks the printer, has the directory selected and
 * switches to graphics before it calls printRunReport. Text goes through TextPrintout, which
 * remembers a refused line, while the picture is sent separately by printScreenArea. A false
 * result from the report leads back to text mode and the message that the printer is not ready.
 */
#include "operations/print_menu.h"

#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/number_text.h"
#include "core/field_sites.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"
#include "operations/data_directory.h"
#include "operations/field_error_screen.h"
#include "operations/hardcopy.h"
#include "platform/machine.h"
#include "ui/dialogs.h"

namespace pk {

namespace {

constexpr float kNotReadySeconds = 3;
constexpr float kNoMargin = 0;
const std::string kEscape{'\x1B'};
const std::string kIndent(5, ' ');

// The text channel of one printout: once the printer refuses a line, the rest is dropped.
class TextPrintout {
 public:
  explicit TextPrintout(PrinterPort& printer) : printer_(printer) {}
  // After one refusal ok_ stays false and the printer is not called again, so callers can send a
  // whole block and ask ok() once at the end.
  void line(std::string_view cp437Line) {
    if (ok_) ok_ = printer_.printLine(cp437Line);
  }
  bool ok() const { return ok_; }

 private:
  PrinterPort& printer_;
  bool ok_ = true;
};

struct ScreenArea {
  int16_t x1, y1, x2, y2;
};

// Small leaves the switch and shares the final return, which also catches a value outside the
// enumeration.
const HardcopyVariant& variantOf(PrintSize size) {
  switch (size) {
    case PrintSize::Large:
      return kHardcopyLarge;
    case PrintSize::Medium:
      return kHardcopyMedium;
    case PrintSize::Small:
      break;
  }
  return kHardcopySmall;
}

// The printed area starts left of the picture frame at (99, 39), by size.
ScreenArea printedArea(PrintSize size, int32_t n) {
  // Larger print sizes cut off more of the left margin. The right and lower edges grow by four
  // pixels per cell: n = 100 gives x2 = 520 and y2 = 450.
  const int16_t left = size == PrintSize::Large ? 70 : (size == PrintSize::Medium ? 50 : 0);
  return ScreenArea{left, 30, static_cast<int16_t>(4 * n + 120), static_cast<int16_t>(4 * n + 50)};
}

void printHeading(TextPrintout& out) {
  // Printer escape codes: @ resets the printer, E and F switch bold on and off, -1 and -0 switch
  // underlining on and off.
  out.line(kEscape + "@");
  out.line(kEscape + "E" + kIndent + kEscape + "-1" +
           cp437("E R G R B N I S    D E R    B E R E C H N U N G") + kEscape + "-0" + kEscape +
           "F");
}

void printParameterBlock(TextPrintout& out, const SummaryValues& values) {
  out.line("");
  out.line(kIndent + kEscape + "-1" +
           cp437("S y s t e m -  u n d  B e r e c h n u n g s p a r a m e t e r :"));
  // Underlining was switched on in the line before and ends only with this leading code, so the
  // two lines belong together.
  out.line(kEscape + "-0" + cp437("     Kantenlänge der Empfängerfläche (mm):") +
           formatNumber(values.edge));
  out.line(cp437("     Nummer des optischen Systems:") + formatNumber(values.system));
  out.line(cp437("     Pupillenradius der Lichtbündels:") + formatNumber(values.radius));
  out.line(cp437("     Rasterungen des Radius:") + formatNumber(int32_t{values.rings}));
  out.line(cp437("     Rasterungen des äußeren Kreises:") + formatNumber(int32_t{values.outer}));
  out.line(cp437("     Anzahl der gerechneten Strahlen:") + formatNumber(values.rays));
  out.line(cp437("     Nummer der reflektierenden Fläche:") + formatNumber(int32_t{values.mirror}));
  out.line(cp437("     Raster der Ausgabematrix:") + formatNumber(values.n) + "*" +
           formatNumber(values.n));
  out.line("\r\r\r\r\r");
}

void reportPrinterNotReady(Machine& machine) {
  machine.bell();
  showMessageBox(machine, cp437("Drucker nicht bereit !"), kNotReadySeconds);
}

}  // namespace

bool printRunReport(Machine& machine, RunState& run, PrintSize size) {
  // The stored run's parameters stay in the printout's own copy.
  const RunParameters stored =
      readRunParameters(machine.dataFields(), run.parametFile, site::hardcopy::kFirstParameter);
  // Checked before the screen is cleared. The result is true although nothing is printed, because
  // the damage has been reported here and false would add the printer message.
  if (!stored.fitsStoredRun(machine.fileSystem().fileSize(dataFieldPath(run, kParametField)))) {
    reportDamagedDataDirectory(machine);
    return true;
  }
  machine.graphics().clear();
  TextPrintout out(machine.printer());
  printHeading(out);
  // A printer that refuses the heading ends the report before the image is drawn.
  if (!out.ok()) return false;
  const int32_t n = drawHardcopyImage(machine, run.rasterFile, stored.rasterSize);
  // A size of 0 ends the report without picture or parameters; true keeps the caller from blaming
  // the printer.
  if (n == 0) return true;
  const ScreenArea area = printedArea(size, n);
  // A printer that stops during the picture still gets the parameter lines offered.
  printScreenArea(machine, variantOf(size), area.x1, area.y1, area.x2, area.y2, kNoMargin);
  printParameterBlock(out, stored.summary());
  return out.ok();
}

void printIntensityImage(Machine& machine, RunState& run, PrintSize size) {
  PrinterPort& printer = machine.printer();
  printer.resetFault();
  // Every bit of kReady has to be set; a comparison with zero would accept a status with just one
  // of them.
  if ((printer.readPrinterStatus() & PrinterPort::kReady) != PrinterPort::kReady) {
    reportPrinterNotReady(machine);
    return;
  }
  selectDataDirectory(machine, run);
  if (!machine.inGraphicsMode()) machine.setGraphicsMode();
  const bool printed = printRunReport(machine, run, size);
  machine.files().closeAll();
  if (!printed) {
    // The files are closed and the graphics screen is left before the message box is shown.
    machine.setTextMode();
    reportPrinterNotReady(machine);
  }
}

}  // namespace pk
