/*
 * Carries out a ray computation from the bundle dialog to the closing prompt and reports its
 * progress on the graphics screen. runRayComputation sets the order: check the data set, set up
 * the bundle, create the data fields, compute, then show the elapsed time. computeRun reports back
 * through RunScreen, which writes the progress lines and keeps the start time. A surface overlap
 * leaves this path by an exception that ends the program.
 */
#include "operations/ray_computation.h"

#include "base/cp437.h"
#include "base/number_text.h"
#include "core/data_field.h"
#include "core/raster.h"
#include "operations/bundle_dialog.h"
#include "operations/data_directory.h"
#include "operations/run_displays.h"
#include "operations/surface_questions.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

namespace pk {
namespace {

constexpr int kRingProgressRow = 8;
constexpr int kConversionTextRow = 11;

// Starting at row 2, where prepareDataDirectory puts the text position, these lines fill rows 2 to
// 5 and stay clear of the ring progress in row 8.
void writeHeader(GraphicsScreen& screen, const BundleGrid& grid) {
  screen.printLine(cp437("Zu rechnen sind ") + formatNumber(grid.totalRays) +
                   cp437(" Strahlen in ") + formatNumber(int32_t{grid.ringCount}) +
                   cp437(" Kreisringen."));
  screen.printLine("");
  screen.printLine("");
  screen.printLine(cp437("* * * * *    R e c h n u n g   l ä u f t   * * * * * "));
}

// The overlap lines; after the forward pass the bell and the Enter prompt at the current
// text position. After the return pass nobody is asked for Enter, so the lines must stay
// readable when the program ends.
[[noreturn]] void endWithOverlap(Machine& machine, const SurfaceOverlap& overlap) {
  for (const std::string& line : overlapMessageLines(overlap.surface)) {
    machine.graphics().printLine(line);
  }
  if (overlap.returnPass) {
    machine.beforeErrorEnd();
  } else {
    machine.bell();
    machine.graphics().printText(cp437("Bildschirm löscht nach <Enter>") + "? ");
    machine.beforeErrorEnd();
    machine.readLine();
  }
  // The exception passes through runRayComputation, so its time line, Enter prompt and closeAll
  // are not reached.
  throw ProgramExit{kErrorEndStatus, overlap.returnPass};
}

// Reads the two digits at pos of an "hh:mm:ss" text: 0 for hours, 3 for minutes, 6 for seconds.
// std::stoi throws if no number stands there.
int clockField(const std::string& text, size_t pos) {
  return std::stoi(text.substr(pos, 2));
}

}  // namespace

void showRasterMaximum(Machine& machine, float max) {
  machine.printLine("");
  machine.printLine(cp437("Maximale Intensität der Datenfeldpunkte vor Konvertierung: ") +
                    formatNumber(max));
}

RunScreen::RunScreen(Machine& machine) : machine_(machine), screen_(machine.graphics()) {}

void RunScreen::traceStarted() {
  start_ = machine_.timeOfDay();
}

// Written at the current text position: below the header during the first ring, and from row 9 on
// after each ringFinished.
void RunScreen::rayLost(int16_t status) {
  screen_.printLine(cp437("fehler") + formatNumber(int32_t{status}));
}

// Goes back to the same row each time, so the ring number is overwritten in place instead of
// scrolling the screen. The two ray counts are not used.
void RunScreen::ringFinished(int k, int32_t, int32_t) {
  screen_.locate(kRingProgressRow, 1);
  screen_.printLine(cp437("Kreisring Nr. ") + formatNumber(int32_t{k}) +
                    cp437(" fertig berechnet"));
}

void RunScreen::conversionStarted() {
  screen_.locate(kConversionTextRow, 1);
}

void RunScreen::resizingStarted() {
  screen_.printLine(
      cp437(" * * * * *  Umdimensionierung der Größe der Empfängerfläche läuft  * * * * *"));
}

// The argument is half the edge, so it is doubled for display: a = 5 appears as 10*10mm.
void RunScreen::receiverResized(double a) {
  screen_.printLine("");
  screen_.printLine(cp437("Größe der umdimensionierten Empfängerfläche : ") + formatNumber(2 * a) +
                    "*" + formatNumber(2 * a) + "mm");
}

void RunScreen::accumulationStarted() {
  screen_.printLine("");
  screen_.printLine(
      cp437("* * * * *  K o n v e r t i e r u n g   i n   R a s t e r   l ä u f t * * * * *"));
}

void RunScreen::normalisationStarted(float max) {
  screen_.printLine("");
  screen_.printLine(cp437("* * * * *  N o r m i e r u n g   l ä u f t  * * * * *"));
  showRasterMaximum(machine_, max);
}

// Needs the finished grid, because createRunFields lays out the files from it. The directory is
// chosen on the text screen, and only then does the machine switch to graphics.
void prepareDataDirectory(Machine& machine, const RayComputation& computation) {
  walkToDirectory(machine, cp437("In welchem Verzeichnis sollen die Datenfelder angelegt werden?"),
                  "*.dat");
  takeCurrentDirectoryAsDataDirectory(machine, computation.run);
  machine.text().clear();
  machine.setGraphicsMode();
  machine.graphics().locate(2, 1);
  machine.text().showCursor(false);
  createRunFields(machine.dataFields(), computation.grid, computation.run);
}

std::string computeRays(Machine& machine, const RayComputation& computation) {
  writeHeader(machine.graphics(), computation.grid);
  RunScreen screen(machine);
  const RunSetup setup{computation.optics, computation.grid, computation.options};
  const RunOutcome outcome = computeRun(machine.dataFields(), setup, computation.run, screen);
  // The run can resize the receiver, so the data set takes over the resulting edge. This happens
  // before the overlap check and thus also for a run that ends there.
  computation.optics.receiverHalfEdge = outcome.receiverHalfEdge;
  if (outcome.overlap) endWithOverlap(machine, *outcome.overlap);
  showRunResult(machine, {computation.grid, outcome, summaryOfRun(setup, outcome.receiverHalfEdge),
                          computation.options.outputForm});
  return screen.start();
}

void runRayComputation(Machine& machine, const RayComputation& computation) {
  if (!requireMeaningfulDataSet(machine, computation.optics)) return;
  setUpBundle(machine, computation.optics, computation.grid, computation.options);
  prepareDataDirectory(machine, computation);
  const std::string start = computeRays(machine, computation);
  showComputationTime(machine, start);
  machine.bell();
  // Separates the two bells by a short pause, which a key press cuts short.
  waitKeyOrTimeout(machine, 0.5f);
  machine.bell();
  waitForEnterPrompt(machine, cp437("Bildschirm löscht nach <Enter>"));
  machine.files().closeAll();
}

// Subtracts seconds, minutes and hours in turn, borrowing from the next unit. From 23:59:50 to
// 00:01:05 the seconds give -45, so 15 with a borrow; the minutes 0 - 59 give 1 with a borrow; the
// hours -1 - 23 = -24 become 0, which makes 0:01:15. Whole days are lost, so a run of 25 hours
// shows as 1 hour.
std::string computationTimeText(const std::string& start, const std::string& now) {
  int hNow = clockField(now, 0), mNow = clockField(now, 3);
  int s = clockField(now, 6) - clockField(start, 6);
  if (s < 0) {
    s = s + 60;
    mNow = mNow - 1;
  }
  int m = mNow - clockField(start, 3);
  if (m < 0) {
    m = m + 60;
    hNow = hNow - 1;
  }
  int h = hNow - clockField(start, 0);
  if (h < 0) h = h + 24;
  return cp437("Rechenzeit:  ") + formatNumber(int32_t{h}) + ":" + formatTwoDigits(m) + ":" +
         formatTwoDigits(s) + cp437(" sek");
}

std::string showComputationTime(Machine& machine, const std::string& start) {
  const std::string line = computationTimeText(start, machine.timeOfDay());
  machine.graphics().printLine(line);
  return line;
}

}  // namespace pk
