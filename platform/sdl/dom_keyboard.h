#pragma once
// The PC keyboard fed from a browser's key and focus events: each event is put in the terms
// of SDL's key events and goes through the window's own keyboard (sdl_keyboard.h), so the
// page and the window turn presses into the same key strings. Only SDL's header types are
// used, not its library; this header names none of them.
#include <cstdint>
#include <memory>
#include <string>

namespace pk {

class SdlKeyboard;

// One KeyboardEvent as the page sees it.
struct DomKeyEvent {
  bool down = true;
  std::string code;  // the physical key ("KeyA", "Numpad1", "AltRight", "F10", ...)
  std::string key;   // what it gives on the layout ("a", "@", "End", "AltGraph", ...), UTF-8
  bool shift = false, ctrl = false, alt = false, numLock = false;
  bool repeat = false;
  uint32_t milliseconds = 0;  // the event's time stamp
};

class DomKeyboard {
 public:
  DomKeyboard();
  ~DomKeyboard();
  DomKeyboard(const DomKeyboard&) = delete;
  DomKeyboard& operator=(const DomKeyboard&) = delete;

  // Called as the program polls the keyboard, before the events are taken.
  void pollBegins();
  void handle(const DomKeyEvent& event);
  void focus(bool gained, uint32_t milliseconds);
  // Called after the events waiting at one moment have all been handled.
  void endOfEvents();

  bool hasKey() const;
  std::string keyForPoll();
  bool altHeld();

 private:
  std::unique_ptr<SdlKeyboard> keyboard_;
};

// Whether the key with this code is PrintScreen, which the back end takes for itself.
bool isPrintScreen(const std::string& code);

}  // namespace pk
