#include "app/program.h"

#include <cassert>

#include "app/info_screen.h"
#include "app/program_state.h"
#include "fields/raster_averaging.h"
#include "images/intensity_image.h"
#include "images/phase_image.h"
#include "optics/optics_operations.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "print/print_menu.h"
#include "trace/ray_computation.h"
#include "ui/dialogs.h"
#include "ui/pulldown_menu.h"

namespace pk {
namespace {

constexpr uint8_t kDesktopAttr = 0x7F;
constexpr uint8_t kTitleAttr = 0x4F;
constexpr int kNameColumn = 68;
constexpr int16_t kShadowOn = 1;

const char* const kTitleRow =
    "  Strahldurchrechnung  am  Savartschen  Polariskop      Datensatz: keiner       ";

const char* const kMainMenuBar =
    " @Datei   @Bearbeiten   @Ausführen   D@rucken                           @Info";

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

struct MenuEntry {
  int16_t menu;
  int16_t item;  // separator lines not counted
  Operation run;
};

const MenuEntry kMenuEntries[] = {
    {1, 1, [](Machine&, ProgramState& s) { resetAll(s); }},
    {1, 2, loadOpticsFile},
    {1, 3, saveOpticsFile},
    {1, 4, loadFixedData},
    {1, 5, createDirectory},
    {1, 6, exitProgram},
    {2, 1,
     [](Machine& m, ProgramState& s) {
       resetAll(s);
       enterDataSet(m, s);
     }},
    {2, 2, [](Machine& m, ProgramState& s) { reviewDataSet(m, s, 0); }},
    {2, 3, [](Machine& m, ProgramState& s) { reviewDataSet(m, s, 1); }},
    {2, 4, decentreSavartPlate},
    {3, 1, runRayComputation},
    {3, 2, showIntensityImage},
    {3, 3, [](Machine& m, ProgramState& s) { showPhaseImage(m, s, 1); }},
    {3, 4, [](Machine& m, ProgramState& s) { showPhaseImage(m, s, 2); }},
    {3, 5, averageRaster},
    {4, 1, [](Machine& m, ProgramState& s) { printIntensityImage(m, s, 1); }},
    {4, 2, [](Machine& m, ProgramState& s) { printIntensityImage(m, s, 2); }},
    {4, 3, [](Machine& m, ProgramState& s) { printIntensityImage(m, s, 3); }},
    {5, 1, [](Machine& m, ProgramState&) { showInfoScreen(m); }},
};

// Any other combination does nothing.
void dispatch(Machine& machine, ProgramState& state, int16_t menu, int16_t item) {
  for (const MenuEntry& entry : kMenuEntries) {
    if (entry.menu == menu && entry.item == item) {
      entry.run(machine, state);
      return;
    }
  }
}

}  // namespace

void redrawMainScreen(Machine& machine, const std::string& dataSetName) {
  TextScreen& text = machine.text();
  const std::string desktop(TextScreen::kColumns * TextScreen::kRows, '\xB2');  // "▓"
  text.writeText(1, 1, desktop, kDesktopAttr);
  text.writeText(1, 1, kTitleRow, kTitleAttr);
  showDataSetName(machine, dataSetName);
}

void showDataSetName(Machine& machine, const std::string& dataSetName) {
  machine.text().writeText(kNameColumn, 1, std::string(11, ' '), kTitleAttr);
  // A long name runs on into row 2, where the menu bar covers it, and no further: a long
  // file name must not paint over the desktop below the bar.
  constexpr size_t kNameCells = TextScreen::kColumns - kNameColumn + 1 + TextScreen::kColumns;
  machine.text().writeText(kNameColumn, 1, cp437(dataSetName).substr(0, kNameCells), kTitleAttr);
}

void startUp(Machine& machine, ProgramState& state) {
  state.optics.surfaceCount = 1;
  resizeSurfaceArrays(state.optics);
  state.grid.ringCount = 1;
  state.grid.pointsPerRing.assign(2, 0);
  MenuState& menu = state.menu;
  menu.mainMenuBar = cp437(kMainMenuBar);
  menu.mainMenuItems.assign(1, std::string());
  for (const char* items : kMainMenuItems) menu.mainMenuItems.push_back(cp437(items));
  state.startDirectory = machine.fileSystem().currentDirectory();
  state.optics.dataSetName = "keiner";
}

void runProgram(Machine& machine, ProgramState& state) {
  startUp(machine, state);
  MenuState& menu = state.menu;
  for (;;) {
    assert(machine.text().savedDepth() == 0 && "a dialog left a saved rectangle behind");
    machine.setTextMode();
    machine.text().showCursor(false);
    redrawMainScreen(machine, state.optics.dataSetName);
    menu.menuExitKeys = std::string{'\0', '\x44'};  // F10
    menu.chosenMenu = 0;
    runPullDownMenu(machine, menu.altState, menu.mainMenuBar, menu.mainMenuItems, menu.menuExitKeys,
                    menu.chosenMenu, menu.chosenItem, menu.chosenKey, kShadowOn);
    if (menu.chosenKey == kEscape) throw ProgramExit{};
    dispatch(machine, state, menu.chosenMenu, menu.chosenItem);
  }
}

void exitProgram(Machine& machine, ProgramState& state) {
  // The start directory is an absolute path, so entering it also makes its drive current.
  machine.fileSystem().changeDirectory(state.startDirectory);
  machine.setTextMode();
  machine.clearScreen();
  throw ProgramExit{};
}

}  // namespace pk
