// The one report of a failed data field operation: the error screen, then the program's end.
#include "operations/field_error_screen.h"

#include "base/cp437.h"
#include "base/number_text.h"
#include "core/data_field.h"
#include "platform/machine.h"
#include "platform/program_exit.h"

namespace pk {
namespace {

void printOnActiveScreen(Machine& machine, const std::string& cp437Text) {
  if (machine.inGraphicsMode()) {
    machine.graphics().printText(cp437Text);
  } else {
    machine.text().print(cp437Text);
  }
}

// Line input at the text cursor, echoed, Backspace edits, up to Enter.
std::string readTextScreenLine(Machine& machine) {
  TextScreen& text = machine.text();
  text.showCursor(true);
  std::string line;
  for (;;) {
    const std::string key = machine.readKeyWait();
    if (key.size() != 1) continue;
    const char c = key[0];
    if (c == '\r') {
      text.setCursor(text.cursorRow() + 1, 1);
      return line;
    }
    if (c == '\b') {
      if (!line.empty() && text.cursorCol() > 1) {
        line.pop_back();
        text.setCursor(text.cursorRow(), text.cursorCol() - 1);
        text.print(" ");
        text.setCursor(text.cursorRow(), text.cursorCol() - 1);
      }
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20) continue;
    line += c;
    text.print(key);
  }
}

std::string readLineOnActiveScreen(Machine& machine) {
  return machine.inGraphicsMode() ? machine.readLine() : readTextScreenLine(machine);
}

}  // namespace

void reportFieldError(Machine& machine, int16_t code, int16_t site) {
  if (code == kFieldOk) return;
  machine.clearScreen();
  machine.printLine("");
  machine.printLine(cp437("Fehler bei virtueller Datenfeldoperation") +
                    formatNumber(int32_t{site}));
  machine.printLine(cp437(fieldErrorMessage(code)));
  machine.bell();
  printOnActiveScreen(machine, cp437("Bildschirm löscht nach <Enter>") + "? ");
  machine.beforeErrorEnd();
  readLineOnActiveScreen(machine);
  machine.files().closeAll();
  throw ProgramExit{kErrorEndStatus};
}

void showFieldError(Machine& machine, const FieldError& error) {
  reportFieldError(machine, error.code, error.site);
  throw ProgramExit{kErrorEndStatus};  // a code of 0 is no error, but the caller expects the end
}

}  // namespace pk
