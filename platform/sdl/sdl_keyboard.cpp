#include "platform/sdl/sdl_keyboard.h"

#include <string_view>

#include "base/cp437.h"

namespace pk {
namespace {

// The PC keyboard's scan codes of Alt with A..Z and with 0..9.
constexpr uint8_t kAltLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t kAltDigitScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF11 = 0x85;
constexpr uint8_t kScanF12 = 0x86;
constexpr uint8_t kScanShiftTab = 0x0F;
constexpr uint8_t kScanAltTab = 0xA5;
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B,
                  kScanRight = 0x4D, kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51,
                  kScanIns = 0x52, kScanDel = 0x53;

// Key events that the window system sends along with a change of focus carry (nearly) the
// time of that change: on entering, the keys already held down in another window; on
// leaving, the release of every key.
constexpr uint32_t kSameMomentMs = 20;

std::string extended(uint8_t scan) {
  return std::string{'\0', static_cast<char>(scan)};
}
std::string character(int code) {
  return std::string(1, static_cast<char>(code));
}

bool isAltKey(SDL_Keycode sym) {
  return sym == SDLK_LALT || sym == SDLK_RALT;
}
bool isLetter(SDL_Keycode sym) {
  return sym >= SDLK_a && sym <= SDLK_z;
}
bool isDigit(SDL_Keycode sym) {
  return sym >= SDLK_0 && sym <= SDLK_9;
}
bool isKeypad(SDL_Scancode scancode) {
  return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

std::string altCombination(const SDL_Keysym& keysym) {
  if (isLetter(keysym.sym)) return extended(kAltLetterScan[keysym.sym - SDLK_a]);
  if (isDigit(keysym.sym)) return extended(kAltDigitScan[keysym.sym - SDLK_0]);
  if (keysym.scancode == SDL_SCANCODE_TAB) return extended(kScanAltTab);
  return "";
}

std::string functionKey(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return extended(static_cast<uint8_t>(kScanF1 + (scancode - SDL_SCANCODE_F1)));
  }
  if (scancode == SDL_SCANCODE_F11) return extended(kScanF11);
  if (scancode == SDL_SCANCODE_F12) return extended(kScanF12);
  return "";
}

std::string editingKey(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_HOME:
      return extended(kScanHome);
    case SDL_SCANCODE_UP:
      return extended(kScanUp);
    case SDL_SCANCODE_PAGEUP:
      return extended(kScanPgUp);
    case SDL_SCANCODE_LEFT:
      return extended(kScanLeft);
    case SDL_SCANCODE_RIGHT:
      return extended(kScanRight);
    case SDL_SCANCODE_END:
      return extended(kScanEnd);
    case SDL_SCANCODE_DOWN:
      return extended(kScanDown);
    case SDL_SCANCODE_PAGEDOWN:
      return extended(kScanPgDn);
    case SDL_SCANCODE_INSERT:
      return extended(kScanIns);
    case SDL_SCANCODE_DELETE:
      return extended(kScanDel);
    default:
      return "";
  }
}

// Keypad keys: digits and the decimal point with NumLock on, the cursor block with it off.
std::string keypadKey(SDL_Scancode scancode, bool numLock) {
  switch (scancode) {
    case SDL_SCANCODE_KP_ENTER:
      return character('\r');
    case SDL_SCANCODE_KP_PLUS:
      return character('+');
    case SDL_SCANCODE_KP_MINUS:
      return character('-');
    case SDL_SCANCODE_KP_MULTIPLY:
      return character('*');
    case SDL_SCANCODE_KP_DIVIDE:
      return character('/');
    default:
      break;
  }
  if (scancode == SDL_SCANCODE_KP_PERIOD) return numLock ? character('.') : extended(kScanDel);
  if (scancode < SDL_SCANCODE_KP_1 || scancode > SDL_SCANCODE_KP_0) return "";
  // SDL numbers the keypad 1 .. 9, 0.
  const int digit = scancode == SDL_SCANCODE_KP_0 ? 0 : 1 + (scancode - SDL_SCANCODE_KP_1);
  if (numLock) return character('0' + digit);
  static constexpr uint8_t kCursorBlock[10] = {kScanIns,  kScanEnd, kScanDown,  kScanPgDn,
                                               kScanLeft, 0,        kScanRight, kScanHome,
                                               kScanUp,   kScanPgUp};
  return kCursorBlock[digit] == 0 ? "" : extended(kCursorBlock[digit]);
}

}  // namespace

std::string keyForPress(const SDL_Keysym& keysym, bool alt) {
  if (alt) {
    const std::string combination = altCombination(keysym);
    if (!combination.empty()) return combination;
  } else if ((keysym.mod & KMOD_CTRL) != 0 && isLetter(keysym.sym)) {
    return character(1 + (keysym.sym - SDLK_a));
  }
  switch (keysym.scancode) {
    case SDL_SCANCODE_RETURN:
      return character('\r');
    case SDL_SCANCODE_ESCAPE:
      return character(27);
    case SDL_SCANCODE_BACKSPACE:
      return character('\b');
    case SDL_SCANCODE_TAB:
      return (keysym.mod & KMOD_SHIFT) != 0 ? extended(kScanShiftTab) : character('\t');
    default:
      break;
  }
  std::string key = functionKey(keysym.scancode);
  if (key.empty()) key = editingKey(keysym.scancode);
  if (key.empty()) key = keypadKey(keysym.scancode, (keysym.mod & KMOD_NUM) != 0);
  return key;
}

void SdlKeyboard::handle(const SDL_Event& event) {
  if (event.type != SDL_TEXTINPUT) commitPending();
  switch (event.type) {
    case SDL_KEYDOWN:
      keyDown(event.key);
      break;
    case SDL_KEYUP:
      keyUp(event.key);
      break;
    case SDL_TEXTINPUT:
      textInput(event.text.text);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusGained(event.window.timestamp);
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost(event.window.timestamp);
      break;
    default:
      break;
  }
}

void SdlKeyboard::endOfEvents() {
  commitPending();
}

std::string SdlKeyboard::takeKey() {
  if (buffer_.empty()) return "";
  std::string key = std::move(buffer_.front().key);
  buffer_.pop_front();
  return key;
}

std::string SdlKeyboard::keyForPoll() {
  if (buffer_.empty()) return "";
  WaitingKey& next = buffer_.front();
  if (next.withAlt && !altSeenDown_ && !next.keptForAlt) {
    next.keptForAlt = true;
    return "";
  }
  return takeKey();
}

// A key still waiting that was pressed with Alt down keeps Alt down for the program until
// it has read the key: it must see the combination before the release, never a tap.
bool SdlKeyboard::altHeld() {
  const bool held = altDown() || altLatched_ || (!buffer_.empty() && buffer_.front().withAlt);
  altLatched_ = false;
  altSeenDown_ = held;
  return held;
}

void SdlKeyboard::keyDown(const SDL_KeyboardEvent& key) {
  const bool echoOfFocus = focusJustGained_ && key.timestamp - focusGainedAt_ <= kSameMomentMs;
  focusJustGained_ = false;
  dropNextText_ = false;
  if (isAltKey(key.keysym.sym)) {
    if (key.repeat != 0) return;
    if (echoOfFocus) {
      altFromOutside_ = true;
      return;
    }
    if (altFromOutside_) return;
    (key.keysym.sym == SDLK_LALT ? leftAltDown_ : rightAltDown_) = true;
    altLatched_ = true;
    return;
  }
  const bool alt = altDown();
  const std::string pressed = keyForPress(key.keysym, alt);
  const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  // Alt, or Ctrl, with a key makes a combination: the text input SDL sends after it is no
  // typed character.
  dropNextText_ = alt || ctrl;
  if (pressed.empty()) return;
  if (rightAltDown_ && !leftAltDown_ && (isLetter(key.keysym.sym) || isDigit(key.keysym.sym))) {
    // Right Alt is AltGr on many layouts: whether this is a combination or a character is
    // known only from the text input that may follow in the same moment.
    hold(Pending::RightAlt, pressed, key.keysym.sym);
  } else if (!alt && !ctrl && isKeypad(key.keysym.scancode)) {
    // A keypad key types the character the window system gives it (its NumLock state is
    // the one that counts, and the decimal key follows the layout); without any, it is
    // the key SDL's NumLock state names.
    hold(Pending::Keypad, pressed, key.keysym.sym);
  } else {
    push(pressed);
  }
}

void SdlKeyboard::keyUp(const SDL_KeyboardEvent& key) {
  focusJustGained_ = false;
  if (!isAltKey(key.keysym.sym)) return;
  (key.keysym.sym == SDLK_LALT ? leftAltDown_ : rightAltDown_) = false;
  if (!altDown()) altFromOutside_ = false;
  altReleasedAt_ = key.timestamp;
}

void SdlKeyboard::textInput(const char* utf8) {
  const std::string_view text(utf8);
  if (pending_ != Pending::None) {
    resolvePending(text);
    return;
  }
  if (dropNextText_) {
    dropNextText_ = false;
    return;
  }
  for (size_t pos = 0; pos < text.size();) {
    const int code = unicodeToCp437(decodeUtf8(text, pos));
    if (code >= 0x20) push(character(code));
  }
}

void SdlKeyboard::hold(Pending kind, const std::string& key, SDL_Keycode sym) {
  pending_ = kind;
  pendingKey_ = key;
  pendingSym_ = sym;
  pendingWithAlt_ = altDown();
}

// The text that came with a held key press: the character typed, or no character of its
// own. AltGr types a character the layout gives the key (when the screen can show it);
// otherwise the press was an Alt combination.
void SdlKeyboard::resolvePending(std::string_view text) {
  size_t pos = 0;
  const char32_t ch = decodeUtf8(text, pos);
  const int code = pos == text.size() ? unicodeToCp437(ch) : -1;
  bool typed = code >= 0x20;
  if (pending_ == Pending::RightAlt) {
    const char32_t plain = static_cast<char32_t>(pendingSym_);
    typed = typed && ch != plain && !(isLetter(pendingSym_) && ch == plain - 'a' + 'A');
  }
  if (typed) {
    push(character(code), pendingWithAlt_);
    pending_ = Pending::None;
  } else {
    commitPending();
  }
  dropNextText_ = false;
}

void SdlKeyboard::commitPending() {
  if (pending_ == Pending::None) return;
  push(pendingKey_, pendingWithAlt_);
  pending_ = Pending::None;
}

void SdlKeyboard::focusGained(uint32_t timestamp) {
  focusJustGained_ = true;
  focusGainedAt_ = timestamp;
}

// SDL releases every key just before the window loses focus. An Alt the program has seen
// down and that is released only now was part of a combination with the window system
// (switching windows): its release must not count as a tap, which would leave or cancel
// the menu. The PC code of Alt+Tab tells the program a combination happened; an Alt it
// has not seen yet is dropped.
void SdlKeyboard::focusLost(uint32_t timestamp) {
  const bool releasedWithFocus = altDown() || timestamp - altReleasedAt_ <= kSameMomentMs;
  if (altSeenDown_ && releasedWithFocus) push(extended(kScanAltTab), true);
  leftAltDown_ = rightAltDown_ = false;
  altLatched_ = false;
  altSeenDown_ = false;
  altFromOutside_ = false;
  focusJustGained_ = false;
}

void SdlKeyboard::push(std::string key) {
  push(std::move(key), altDown());
}

void SdlKeyboard::push(std::string key, bool withAlt) {
  if (buffer_.size() < kBufferKeys) buffer_.push_back(WaitingKey{std::move(key), withAlt});
}

}  // namespace pk
