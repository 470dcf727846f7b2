/*
 * Joins the two screens, the files, the printer and the back end into one object. Both screens
 * exist all the time, and the display mode picks the one that clearScreen and printLine act on,
 * while readLine echoes to the graphics screen in either mode. Keys, sound and time are passed to
 * the back end.
 */
#include "platform/machine.h"

#include <cstdio>

namespace pk {

Machine::Machine(Backend& backend, std::string startDirectory, std::string printerTarget)
    : backend_(backend), fields_(std::move(startDirectory)), printer_(std::move(printerTarget)) {
  // The display points into this object, so the back end must not use it after the machine is
  // gone.
  display_.text = &text_;
  display_.graphics = &graphics_;
  backend_.attach(display_);
}

Machine::~Machine() {
  fields_.files().closeAll();
}

void Machine::setTextMode() {
  if (display_.mode == DisplayMode::Text) return;
  display_.mode = DisplayMode::Text;
  text_.clear();
}

void Machine::setGraphicsMode() {
  display_.mode = DisplayMode::Graphics;
  graphics_.reset();
}

void Machine::clearScreen() {
  if (inGraphicsMode()) {
    graphics_.clear();
  } else {
    text_.clear();
  }
}

void Machine::printLine(std::string_view cp437Text) {
  if (inGraphicsMode()) {
    graphics_.printLine(cp437Text);
    return;
  }
  text_.print(cp437Text);
  text_.setCursor(text_.cursorRow() + 1, 1);
}

std::string Machine::readKeyNoWait() {
  return backend_.pollKey();
}

std::string Machine::readKeyWait() {
  return backend_.waitKey();
}

bool Machine::isAltHeld() {
  return backend_.altHeld();
}

std::string Machine::readLine() {
  std::string line;
  for (;;) {
    const std::string key = readKeyWait();
    // Key strings of other lengths are not text and are ignored.
    if (key.size() != 1) continue;
    const char c = key[0];
    if (c == '\r') {
      graphics_.newLine();
      return line;
    }
    if (c == '\b') {
      // An empty line leaves the screen alone, so Backspace cannot eat a prompt.
      if (!line.empty()) {
        line.pop_back();
        graphics_.eraseLastCharacter();
      }
      continue;
    }
    // Without the cast, characters from 0x80 up would be negative where char is signed, and be
    // dropped.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    line += c;
    graphics_.printText(std::string(1, c));
  }
}

void Machine::tone(double hertz, double seconds) {
  backend_.tone(hertz, seconds);
}
void Machine::bell() {
  backend_.bell();
}

void Machine::beforeErrorEnd() {
  const std::function<void()> action = std::move(beforeErrorEnd_);
  // Cleared before the action runs, so a nested call finds nothing to repeat.
  beforeErrorEnd_ = nullptr;
  if (action) action();
}
double Machine::elapsedSeconds() {
  return backend_.elapsedSeconds();
}

std::string Machine::timeOfDay() {
  const int s = backend_.secondsOfDay();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return buf;
}

}  // namespace pk
