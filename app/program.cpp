/*
 * Sets up a fresh program state, then shows the main menu over and over and runs the chosen
 * operation until something throws ProgramExit. startUp has to come before the loop, which needs
 * the converted menu strings. The menu choice travels through MenuState to dispatch, which looks
 * it up in a single table. state.optics is the working data set and state.keptOptics the copy it
 * is compared with, so code that loads, saves or keeps a set must also renew that copy.
 */
#include "app/program.h"

#include <iostream>

#include "app/program_state.h"
#include "base/cp437.h"
#include "core/data_field.h"
#include "core/optics_file.h"
#include "core/recovery_file.h"
#include "operations/averaging.h"
#include "operations/field_error_screen.h"
#include "operations/info_screen.h"
#include "operations/intensity_image.h"
#include "operations/optics_operations.h"
#include "operations/phase_image.h"
#include "operations/print_menu.h"
#include "operations/ray_computation.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "ui/dialogs.h"
#include "ui/main_screen.h"
#include "ui/menu_engine.h"

namespace pk {
namespace {

constexpr int16_t kShadowOn = 1;

const char* const kMainMenuBar =
    " @Datei   @Bearbeiten   @Ausführen   D@rucken                           @Info";

// One string per menu, in the order of the bar. A # divides the entries and a lone - is a
// separator line, so inserting or moving an entry also means renumbering kMenuEntries.
const char* const kMainMenuItems[5] = {
    "@Neu#-#Optikdaten @laden#Optikdaten @speichern#@Festdaten lesen#-#@Verzeichnis erzeugen#-#"
    "@Ende",
    "Optikdaten @neu#-#Optikdaten @kontrollieren#Optikdaten @verändern#-#Savartplatte "
    "@dezentrieren",
    "@Strahlrechnung#-#@Intensitätsbild#-#@Gesamt-Phasendifferenzbild#@mod2π-"
    "Phasendifferenzbild#-#Mi@ttelung",
    "@kleines Intensitätsbild#@mittleres Intensitätsbild#@großes Intensitätsbild",
    "@Informationen#",
};

using Operation = void (*)(Machine&, ProgramState&);

// Ties a menu position to its operation, both numbers counting from 1. In the first menu @Ende is
// the ninth piece of the string, but three of the pieces before it are separators, so its item is
// 6.
struct MenuEntry {
  int16_t menu;
  int16_t item;  // separator lines not counted
  Operation run;
};

const MenuEntry kMenuEntries[] = {
    {1, 1,
     [](Machine& m, ProgramState& s) {
       // Has to precede resetAll, which empties the data set that would be kept.
       keepChangedOptics(m, s);
       resetAll(s);
     }},
    {1, 2,
     [](Machine& m, ProgramState& s) {
       // Only a successful load renews the comparison copy; otherwise the earlier one still
       // decides what counts as changed.
       if (loadOpticsFile(m, s.optics)) s.keptOptics = s.optics;
     }},
    {1, 3,
     [](Machine& m, ProgramState& s) {
       if (saveOpticsFile(m, s.optics)) s.keptOptics = s.optics;
     }},
    {1, 4,
     [](Machine& m, ProgramState& s) {
       loadFixedData(m, s.optics);
       s.keptOptics = s.optics;
     }},
    {1, 5, [](Machine& m, ProgramState& s) { createDirectory(m, s.run); }},
    {1, 6, exitProgram},
    {2, 1,
     [](Machine& m, ProgramState& s) {
       // As for item 1 of the first menu, the old set is kept before the reset, and only then does
       // the entry of a new one begin.
       keepChangedOptics(m, s);
       resetAll(s);
       enterDataSet(m, s.optics);
     }},
    {2, 2, [](Machine& m, ProgramState& s) { reviewDataSet(m, s.optics, 0); }},
    {2, 3, [](Machine& m, ProgramState& s) { reviewDataSet(m, s.optics, 1); }},
    {2, 4, [](Machine& m, ProgramState& s) { decentreSavartPlate(m, s.optics); }},
    {3, 1, [](Machine& m, ProgramState& s) { runRayComputation(m, rayComputationOf(s)); }},
    {3, 2, [](Machine& m, ProgramState& s) { showIntensityImage(m, s.run); }},
    {3, 3, [](Machine& m, ProgramState& s) { showPhaseImage(m, s.run, MapKind::PhaseTotal); }},
    {3, 4, [](Machine& m, ProgramState& s) { showPhaseImage(m, s.run, MapKind::PhaseModulo); }},
    {3, 5, [](Machine& m, ProgramState& s) { averageRaster(m, s.run); }},
    {4, 1, [](Machine& m, ProgramState& s) { printIntensityImage(m, s.run, PrintSize::Small); }},
    {4, 2, [](Machine& m, ProgramState& s) { printIntensityImage(m, s.run, PrintSize::Medium); }},
    {4, 3, [](Machine& m, ProgramState& s) { printIntensityImage(m, s.run, PrintSize::Large); }},
    {5, 1, [](Machine& m, ProgramState&) { showInfoScreen(m); }},
};

// Any other combination does nothing.
void dispatch(Machine& machine, ProgramState& state, int16_t menu, int16_t item) {
  for (const MenuEntry& entry : kMenuEntries) {
    if (entry.menu == menu && entry.item == item) {
      // A FieldError ends just the operation: it is shown and the main loop goes on to its next
      // pass. ProgramExit is not caught here and travels on to runProgram.
      try {
        entry.run(machine, state);
      } catch (const FieldError& error) {
        showFieldError(machine, error);
      }
      return;
    }
  }
}

// The hook of the error ends for as long as the main loop runs.
class ErrorEndHook {
 public:
  // The stored callback refers to machine and state, so both must outlive this object, whose
  // destructor removes the callback. Copying is ruled out because the end of a copy would remove
  // it too early.
  ErrorEndHook(Machine& machine, ProgramState& state) : machine_(machine) {
    machine.setBeforeErrorEnd([&machine, &state] { keepChangedOptics(machine, state); });
  }
  ~ErrorEndHook() { machine_.setBeforeErrorEnd(nullptr); }
  ErrorEndHook(const ErrorEndHook&) = delete;
  ErrorEndHook& operator=(const ErrorEndHook&) = delete;

 private:
  Machine& machine_;
};

// The main menu until an end throws ProgramExit.
[[noreturn]] void runMainLoop(Machine& machine, ProgramState& state) {
  const ErrorEndHook hook(machine, state);
  MenuState& menu = state.menu;
  for (;;) {
    ++menu.repaints;
    if (machine.text().savedDepth() != 0) ++menu.unbalancedRepaints;
    machine.setTextMode();
    machine.text().showCursor(false);
    redrawMainScreen(machine, state.optics.dataSetName);
    machine.backend().setTitle(windowTitle(state.optics.dataSetName));
    // The brace list keeps the leading zero byte, which a plain C string would take as its end.
    menu.menuExitKeys = std::string{'\0', '\x44'};  // F10
    // No table entry has menu 0, so if the engine leaves this untouched, dispatch does nothing and
    // the menu is drawn again, whatever chosenItem still holds from an earlier pass.
    menu.chosenMenu = 0;
    runPullDownMenu(machine, menu.altState, menu.mainMenuBar, menu.mainMenuItems, menu.menuExitKeys,
                    menu.chosenMenu, menu.chosenItem, menu.chosenKey, kShadowOn);
    if (menu.chosenKey == kEscape) throw ProgramExit{};
    dispatch(machine, state, menu.chosenMenu, menu.chosenItem);
  }
}

}  // namespace

// "keiner" is the name startUp gives the empty data set, so it stands for no name and stays out of
// the title.
std::string windowTitle(const std::string& dataSetName) {
  if (dataSetName == "keiner") return "polariskop";
  return "polariskop — " + dataSetName;
}

// A set that is not usable never counts as changed, so it is never written to a recovery file.
bool opticsChangedSinceKept(const ProgramState& state) {
  return isUsableDataSet(state.optics) && !sameOpticsFile(state.optics, state.keptOptics);
}

void keepChangedOptics(Machine& machine, ProgramState& state) {
  if (!opticsChangedSinceKept(state)) return;
  const RecoveryFile kept =
      writeRecoveryFile(machine.dataFields(), state.startDirectory, state.optics);
  state.recoveryFile = kept.path;
  // On failure keptOptics stays as it was, so the set still counts as changed and a later call
  // tries again.
  if (kept.path.empty()) {
    std::cerr << "polariskop: the changed optics data set could not be kept: " << kept.failure
              << "\n";
    machine.backend().setTitle("polariskop: geänderte Optikdaten konnten nicht gesichert werden");
    return;
  }
  state.keptOptics = state.optics;  // kept: a later end writes it again only when changed
  std::cerr << "polariskop: the optics data set had changed since it was last loaded or saved; "
               "it is kept in "
            << kept.path << "\n";
  machine.backend().setTitle("polariskop: geänderte Optikdaten gesichert in " + kept.path);
}

void startUp(Machine& machine, ProgramState& state) {
  state.optics.surfaceCount = 1;
  resizeSurfaceArrays(state.optics);
  state.grid.ringCount = 1;
  state.grid.pointsPerRing.assign(2, 0);
  MenuState& menu = state.menu;
  menu.mainMenuBar = cp437(kMainMenuBar);
  // Index 0 is a blank filler, so that menu n stands at index n, matching the numbers in
  // kMenuEntries.
  menu.mainMenuItems.assign(1, std::string());
  for (const char* items : kMainMenuItems) menu.mainMenuItems.push_back(cp437(items));
  // Remembered before any operation can change directory: exitProgram returns here, and recovery
  // files are written here.
  state.startDirectory = machine.fileSystem().currentDirectory();
  state.optics.dataSetName = "keiner";
  // Copied last, so that the comparison copy includes the surface arrays and name set above and
  // the untouched start state does not pass for changed work.
  state.keptOptics = state.optics;
}

void runProgram(Machine& machine, ProgramState& state) {
  startUp(machine, state);
  try {
    runMainLoop(machine, state);
  } catch (const ProgramExit& exit) {
    // Escape or a second Alt tap in the menu bar, a closed window, Datei > Ende: the program
    // ends at once, and the data set goes with it unless it is kept. An error end has kept it
    // before its last screen.
    if (exit.status != kErrorEndStatus) keepChangedOptics(machine, state);
    // Rethrown unchanged, so the caller still receives the exit status.
    throw;
  }
}

void exitProgram(Machine& machine, ProgramState& state) {
  // The start directory is an absolute path, so entering it also makes its drive current.
  machine.fileSystem().changeDirectory(state.startDirectory);
  machine.setTextMode();
  machine.clearScreen();
  // Unwinds through dispatch and the main loop to runProgram, which then keeps a changed data set;
  // nothing needs saving here.
  throw ProgramExit{};
}

}  // namespace pk
