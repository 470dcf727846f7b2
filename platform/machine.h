#pragma once
// The machine the system runs on: both screens, keyboard, sound, clock, printer port and
// the file system with its table of file numbers. Operations reach all of it through here.
#include <functional>
#include <string>
#include <utility>

#include "core/data_field.h"
#include "platform/backend.h"
#include "platform/graphics_screen.h"
#include "platform/printer_port.h"
#include "platform/text_screen.h"

namespace pk {

class Machine {
 public:
  Machine(Backend& backend, std::string startDirectory, std::string printerTarget);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  TextScreen& text() { return text_; }
  GraphicsScreen& graphics() { return graphics_; }
  DisplayMode mode() const { return display_.mode; }
  bool inGraphicsMode() const { return display_.mode == DisplayMode::Graphics; }

  // Switching into the text mode from the graphics mode clears the text screen; in the
  // text mode already it changes nothing. The graphics mode always starts cleared with
  // the default palette.
  void setTextMode();
  void setGraphicsMode();
  // Clears the active screen.
  void clearScreen();
  // Line output on the active screen (graphics: at the text position; text: at the cursor).
  void printLine(std::string_view cp437Text);

  // Keyboard.
  std::string readKeyNoWait();
  std::string readKeyWait();  // the next key string, waiting for it
  bool isAltHeld();
  // The next readKeyNoWait() returns by this elapsedSeconds() time even when nothing happens.
  void wakeBy(double seconds) { backend_.wakeBy(seconds); }
  // Line input on the graphics screen at the text position, echoed, Backspace edits, up to
  // Enter (which ends the line).
  std::string readLine();

  // Sound and clock.
  void tone(double hertz, double seconds);
  void bell();
  double elapsedSeconds();
  std::string timeOfDay();  // "hh:mm:ss"

  PrinterPort& printer() { return printer_; }
  DataFields& dataFields() { return fields_; }
  FileSystem& fileSystem() { return fields_.fileSystem(); }
  FileTable& files() { return fields_.files(); }
  Backend& backend() { return backend_; }

  // What the program does before it ends for an error, while the error's screen still waits
  // for its key: kept by the program, run at most once by the operation that ends it.
  void setBeforeErrorEnd(std::function<void()> action) { beforeErrorEnd_ = std::move(action); }
  void beforeErrorEnd();

 private:
  Backend& backend_;
  TextScreen text_;
  GraphicsScreen graphics_;
  Display display_;
  DataFields fields_;
  PrinterPort printer_;
  std::function<void()> beforeErrorEnd_;
};

}  // namespace pk
