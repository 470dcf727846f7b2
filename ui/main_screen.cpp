#include "ui/main_screen.h"

#include "base/cp437.h"
#include "platform/machine.h"

namespace pk {
namespace {

constexpr uint8_t kDesktopAttr = 0x7F;
constexpr uint8_t kTitleAttr = 0x4F;
constexpr int kNameColumn = 68;

const char* const kTitleRow =
    "  Strahldurchrechnung  am  Savartschen  Polariskop      Datensatz: keiner       ";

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

}  // namespace pk
