#include "platform/sdl/dom_keyboard.h"

#include <SDL.h>

#include <cstring>
#include <map>

#include "base/cp437.h"
#include "platform/sdl/sdl_keyboard.h"

namespace pk {
namespace {

// The browser's names of the physical keys the keyboard tells apart, beside the letters
// and digits, which follow their pattern ("KeyA", "Digit0").
const std::map<std::string, SDL_Scancode>& namedScancodes() {
  static const std::map<std::string, SDL_Scancode> names = {
      {"Enter", SDL_SCANCODE_RETURN},
      {"Escape", SDL_SCANCODE_ESCAPE},
      {"Backspace", SDL_SCANCODE_BACKSPACE},
      {"Tab", SDL_SCANCODE_TAB},
      {"Space", SDL_SCANCODE_SPACE},
      {"F1", SDL_SCANCODE_F1},
      {"F2", SDL_SCANCODE_F2},
      {"F3", SDL_SCANCODE_F3},
      {"F4", SDL_SCANCODE_F4},
      {"F5", SDL_SCANCODE_F5},
      {"F6", SDL_SCANCODE_F6},
      {"F7", SDL_SCANCODE_F7},
      {"F8", SDL_SCANCODE_F8},
      {"F9", SDL_SCANCODE_F9},
      {"F10", SDL_SCANCODE_F10},
      {"F11", SDL_SCANCODE_F11},
      {"F12", SDL_SCANCODE_F12},
      {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
      {"Home", SDL_SCANCODE_HOME},
      {"End", SDL_SCANCODE_END},
      {"PageUp", SDL_SCANCODE_PAGEUP},
      {"PageDown", SDL_SCANCODE_PAGEDOWN},
      {"Insert", SDL_SCANCODE_INSERT},
      {"Delete", SDL_SCANCODE_DELETE},
      {"ArrowUp", SDL_SCANCODE_UP},
      {"ArrowDown", SDL_SCANCODE_DOWN},
      {"ArrowLeft", SDL_SCANCODE_LEFT},
      {"ArrowRight", SDL_SCANCODE_RIGHT},
      {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
      {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
      {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
      {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
      {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"Numpad1", SDL_SCANCODE_KP_1},
      {"Numpad2", SDL_SCANCODE_KP_2},
      {"Numpad3", SDL_SCANCODE_KP_3},
      {"Numpad4", SDL_SCANCODE_KP_4},
      {"Numpad5", SDL_SCANCODE_KP_5},
      {"Numpad6", SDL_SCANCODE_KP_6},
      {"Numpad7", SDL_SCANCODE_KP_7},
      {"Numpad8", SDL_SCANCODE_KP_8},
      {"Numpad9", SDL_SCANCODE_KP_9},
      {"Numpad0", SDL_SCANCODE_KP_0},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
      {"ShiftLeft", SDL_SCANCODE_LSHIFT},
      {"ShiftRight", SDL_SCANCODE_RSHIFT},
      {"ControlLeft", SDL_SCANCODE_LCTRL},
      {"ControlRight", SDL_SCANCODE_RCTRL},
      {"AltLeft", SDL_SCANCODE_LALT},
      {"AltRight", SDL_SCANCODE_RALT},
  };
  return names;
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// "KeyA" .. "KeyZ" and "Digit0" .. "Digit9": the letter's or digit's index, else -1.
int indexIn(const std::string& code, const char* prefix, char first, char last) {
  const size_t length = std::strlen(prefix);
  if (code.size() != length + 1 || !startsWith(code, prefix)) return -1;
  const char c = code[length];
  return c >= first && c <= last ? c - first : -1;
}

SDL_Scancode scancodeOf(const std::string& code) {
  if (const int letter = indexIn(code, "Key", 'A', 'Z'); letter >= 0) {
    return static_cast<SDL_Scancode>(SDL_SCANCODE_A + letter);
  }
  if (const int digit = indexIn(code, "Digit", '0', '9'); digit >= 0) {
    return digit == 0 ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + digit - 1);
  }
  const auto named = namedScancodes().find(code);
  return named == namedScancodes().end() ? SDL_SCANCODE_UNKNOWN : named->second;
}

// The one character a key gives, or 0 when it names a key ("Enter", "Dead", "AltGraph").
char32_t characterOf(const std::string& key) {
  size_t pos = 0;
  const char32_t ch = decodeUtf8(key, pos);
  return pos == key.size() && ch >= 0x20 ? ch : 0;
}

// SDL's key symbol: a letter key is the small letter the layout gives it (a key that gives
// another character with AltGr is still the letter of its code), a digit key its digit,
// another key its character, and a key without one the symbol SDL derives from its code.
SDL_Keycode symbolOf(const DomKeyEvent& event, SDL_Scancode scancode) {
  const char32_t ch = characterOf(event.key);
  if (const int letter = indexIn(event.code, "Key", 'A', 'Z'); letter >= 0) {
    if (ch >= 'A' && ch <= 'Z') return static_cast<SDL_Keycode>(ch - 'A' + 'a');
    if (ch >= 'a' && ch <= 'z') return static_cast<SDL_Keycode>(ch);
    return static_cast<SDL_Keycode>('a' + letter);
  }
  if (const int digit = indexIn(event.code, "Digit", '0', '9'); digit >= 0) {
    return static_cast<SDL_Keycode>('0' + digit);
  }
  if (ch != 0) return static_cast<SDL_Keycode>(ch);
  return static_cast<SDL_Keycode>(SDL_SCANCODE_TO_KEYCODE(scancode));
}

uint16_t modifiersOf(const DomKeyEvent& event) {
  uint16_t mod = KMOD_NONE;
  if (event.shift) mod |= KMOD_LSHIFT;
  if (event.ctrl) mod |= KMOD_LCTRL;
  if (event.alt) mod |= KMOD_LALT;
  if (event.numLock) mod |= KMOD_NUM;
  return mod;
}

}  // namespace

DomKeyboard::DomKeyboard() : keyboard_(std::make_unique<SdlKeyboard>()) {}
DomKeyboard::~DomKeyboard() = default;

bool isPrintScreen(const std::string& code) {
  return code == "PrintScreen";
}

// A press that gives a character is followed by its text input, as SDL sends it.
void DomKeyboard::handle(const DomKeyEvent& event) {
  const SDL_Scancode scancode = scancodeOf(event.code);
  SDL_Event key{};
  key.type = event.down ? SDL_KEYDOWN : SDL_KEYUP;
  key.key.timestamp = event.milliseconds;
  key.key.state = event.down ? SDL_PRESSED : SDL_RELEASED;
  key.key.repeat = event.repeat ? 1 : 0;
  key.key.keysym.scancode = scancode;
  key.key.keysym.sym = symbolOf(event, scancode);
  key.key.keysym.mod = modifiersOf(event);
  keyboard_->handle(key);
  if (!event.down || characterOf(event.key) == 0) return;
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.timestamp = event.milliseconds;
  std::strncpy(text.text.text, event.key.c_str(), sizeof text.text.text - 1);
  keyboard_->handle(text);
}

void DomKeyboard::focus(bool gained, uint32_t milliseconds) {
  SDL_Event window{};
  window.type = SDL_WINDOWEVENT;
  window.window.timestamp = milliseconds;
  window.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  keyboard_->handle(window);
}

void DomKeyboard::pollBegins() {
  keyboard_->pollBegins();
}

bool DomKeyboard::hasKey() const {
  return keyboard_->hasKey();
}

void DomKeyboard::endOfEvents() {
  keyboard_->endOfEvents();
}

std::string DomKeyboard::keyForPoll() {
  return keyboard_->keyForPoll();
}

bool DomKeyboard::altHeld() {
  return keyboard_->altHeld();
}

}  // namespace pk
