// The window's keyboard: SDL key, text and focus events as PC key strings and Alt state.
#include "platform/sdl/sdl_keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pk {
namespace {

using namespace std::string_literals;

SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, Uint32 time) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.timestamp = time;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event textEvent(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

SDL_Event focusEvent(Uint8 what, Uint32 time) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.timestamp = time;
  return event;
}

// A keyboard fed one moment of events at a time, as the back end does.
class Keys {
 public:
  Keys& down(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) {
    return add(keyEvent(SDL_KEYDOWN, scancode, sym, mod, time_));
  }
  Keys& up(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) {
    return add(keyEvent(SDL_KEYUP, scancode, sym, mod, time_));
  }
  Keys& text(const char* utf8) { return add(textEvent(utf8)); }
  Keys& focus(Uint8 what) { return add(focusEvent(what, time_)); }
  Keys& altDown() { return down(SDL_SCANCODE_LALT, SDLK_LALT); }
  Keys& altUp() { return up(SDL_SCANCODE_LALT, SDLK_LALT); }
  Keys& letter(char c, Uint16 mod = 0) {
    down(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), c, mod);
    text(std::string(1, c).c_str());  // X11 sends the text even with Alt or Ctrl held
    return up(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), c, mod);
  }
  // The end of one moment: what the program sees at its next poll.
  Keys& moment() {
    keyboard.endOfEvents();
    time_ += 100;
    return *this;
  }
  std::vector<std::string> take() {
    moment();
    std::vector<std::string> keys;
    while (keyboard.hasKey()) keys.push_back(keyboard.takeKey());
    return keys;
  }
  void later(Uint32 ms) { time_ += ms; }

  SdlKeyboard keyboard;

 private:
  Keys& add(const SDL_Event& event) {
    keyboard.handle(event);
    return *this;
  }
  Uint32 time_ = 1000;
};

using KeyList = std::vector<std::string>;

TEST(SdlKeyboard, NamedKeysGiveTheirPcCodes) {
  const struct {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
    std::string key;
  } cases[] = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, "\r"},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, "\x1b"},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, "\b"},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0, "\t"},
      {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, "\0\x0F"s},
      {SDL_SCANCODE_F1, SDLK_F1, 0, "\0\x3B"s},
      {SDL_SCANCODE_F5, SDLK_F5, 0, "\0\x3F"s},
      {SDL_SCANCODE_F10, SDLK_F10, 0, "\0\x44"s},
      {SDL_SCANCODE_F11, SDLK_F11, 0, "\0\x85"s},
      {SDL_SCANCODE_F12, SDLK_F12, 0, "\0\x86"s},
      {SDL_SCANCODE_HOME, SDLK_HOME, 0, "\0G"s},
      {SDL_SCANCODE_UP, SDLK_UP, 0, "\0H"s},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, "\0I"s},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, "\0K"s},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, "\0M"s},
      {SDL_SCANCODE_END, SDLK_END, 0, "\0O"s},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, "\0P"s},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, "\0Q"s},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, 0, "\0R"s},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, "\0S"s},
      {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, "\x01"},
      {SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, "\x03"},
      {SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, "\x1a"},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, "7"},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, "0"},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, "."},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, 0, "\0G"s},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, "\0H"s},
      {SDL_SCANCODE_KP_3, SDLK_KP_3, 0, "\0Q"s},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 0, "\0R"s},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, "\0S"s},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, "\r"},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, "\r"},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, "-"},
  };
  for (const auto& c : cases) {
    Keys keys;
    keys.down(c.scancode, c.sym, c.mod).up(c.scancode, c.sym, c.mod);
    EXPECT_EQ(keys.take(), KeyList{c.key}) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
  }
}

TEST(SdlKeyboard, KeysWithoutAKeyOfTheirOwnGiveNothing) {
  Keys keys;
  keys.down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT).up(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  keys.down(SDL_SCANCODE_KP_5, SDLK_KP_5).up(SDL_SCANCODE_KP_5, SDLK_KP_5);  // NumLock off
  keys.down(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK);
  EXPECT_TRUE(keys.take().empty());
}

TEST(SdlKeyboard, TextInputBecomesCodePage437) {
  Keys keys;
  keys.text("ä").text("ÄÖÜöüß").text("a").text("€").text("µ°");
  EXPECT_EQ(keys.take(),
            (KeyList{"\x84", "\x8E", "\x99", "\x9A", "\x94", "\x81", "\xE1", "a", "\xE6", "\xF8"}));
}

TEST(SdlKeyboard, PrintableKeyIsTypedOnceThroughItsText) {
  Keys keys;
  keys.letter('q');
  keys.down(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM).text("7").up(SDL_SCANCODE_KP_7, SDLK_KP_7);
  EXPECT_EQ(keys.take(), (KeyList{"q", "7"}));
}

TEST(SdlKeyboard, KeypadTypesTheCharacterTheWindowSystemGivesIt) {
  Keys keys;
  // SDL's NumLock state can differ from the window system's; the typed text decides.
  keys.down(SDL_SCANCODE_KP_7, SDLK_KP_7).text("7").up(SDL_SCANCODE_KP_7, SDLK_KP_7);
  // The decimal key of a German layout types a comma.
  keys.down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM).text(",");
  // No text: NumLock off in the window system too, a cursor key.
  keys.down(SDL_SCANCODE_KP_2, SDLK_KP_2).up(SDL_SCANCODE_KP_2, SDLK_KP_2);
  keys.down(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS).text("+");
  EXPECT_EQ(keys.take(), (KeyList{"7", ",", "\0P"s, "+"}));
}

TEST(SdlKeyboard, AltWithLettersAndDigitsGivesTheAltScanCodes) {
  const std::pair<char, char> cases[] = {{'a', 0x1E}, {'d', 0x20},
                                         {'m', 0x32}, {'q', 0x10},
                                         {'z', 0x2C}, {'0', static_cast<char>(0x81)},
                                         {'1', 0x78}, {'9', static_cast<char>(0x80)}};
  for (const auto& [c, scan] : cases) {
    Keys keys;
    const SDL_Scancode code = c >= 'a'   ? static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'))
                              : c == '0' ? SDL_SCANCODE_0
                                         : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
    keys.altDown().down(code, c, KMOD_LALT).text(std::string(1, c).c_str()).up(code, c, KMOD_LALT);
    keys.altUp();
    EXPECT_EQ(keys.take(), (KeyList{std::string{'\0', scan}})) << c;
  }
}

TEST(SdlKeyboard, TextAfterAltOrCtrlCombinationIsDropped) {
  Keys keys;
  keys.altDown().letter('d', KMOD_LALT).altUp();
  keys.down(SDL_SCANCODE_LCTRL, SDLK_LCTRL)
      .letter('x', KMOD_LCTRL)
      .up(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
  keys.letter('e');  // the next plain key is typed again
  EXPECT_EQ(keys.take(), (KeyList{"\0\x20"s, "\x18", "e"}));
}

TEST(SdlKeyboard, AltWithOtherKeysGivesThePlainKey) {
  Keys keys;
  keys.altDown()
      .down(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LALT)
      .down(SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT);
  keys.down(SDL_SCANCODE_COMMA, SDLK_COMMA, KMOD_LALT).text(",");
  EXPECT_EQ(keys.take(), (KeyList{"\0M"s, "\0\x44"s}));
}

TEST(SdlKeyboard, AltStateFollowsTheKeyAndSeesAShortTapOnce) {
  Keys keys;
  EXPECT_FALSE(keys.keyboard.altHeld());
  keys.altDown().moment();
  EXPECT_TRUE(keys.keyboard.altHeld());
  EXPECT_TRUE(keys.keyboard.altHeld());
  keys.altUp().moment();
  EXPECT_FALSE(keys.keyboard.altHeld());
  // Pressed and released between two questions: held once, then up.
  keys.altDown().altUp().moment();
  EXPECT_TRUE(keys.keyboard.altHeld());
  EXPECT_FALSE(keys.keyboard.altHeld());
  // Either Alt key; a repeat of a held Alt changes nothing.
  keys.down(SDL_SCANCODE_RALT, SDLK_RALT).moment();
  EXPECT_TRUE(keys.keyboard.altHeld());
  keys.up(SDL_SCANCODE_RALT, SDLK_RALT).moment();
  EXPECT_FALSE(keys.keyboard.altHeld());
  EXPECT_TRUE(keys.take().empty());
}

TEST(SdlKeyboard, AltPressedTogetherWithALetterIsSeenBeforeTheLetter) {
  Keys keys;
  // Alt and D in one moment, as a quick hand or a tool sends them.
  keys.altDown().letter('d', KMOD_LALT).altUp();
  keys.keyboard.endOfEvents();
  EXPECT_EQ(keys.keyboard.keyForPoll(), "");         // the program first sees ...
  EXPECT_TRUE(keys.keyboard.altHeld());              // ... Alt held,
  EXPECT_EQ(keys.keyboard.keyForPoll(), "\0\x20"s);  // then Alt+D
  EXPECT_FALSE(keys.keyboard.altHeld());
  // A program that never asks for Alt still gets the key at its next poll.
  keys.altDown().letter('d', KMOD_LALT).altUp();
  keys.keyboard.endOfEvents();
  EXPECT_EQ(keys.keyboard.keyForPoll(), "");
  EXPECT_EQ(keys.keyboard.keyForPoll(), "\0\x20"s);
}

TEST(SdlKeyboard, AltStaysDownUntilTheKeysPressedWithItAreRead) {
  Keys keys;
  keys.altDown().moment();
  ASSERT_TRUE(keys.keyboard.altHeld());
  // D and the release of Alt come in one moment: the program must read Alt+D first.
  keys.letter('d', KMOD_LALT).altUp();
  keys.keyboard.endOfEvents();
  EXPECT_TRUE(keys.keyboard.altHeld());
  EXPECT_EQ(keys.keyboard.takeKey(), "\0\x20"s);
  EXPECT_FALSE(keys.keyboard.altHeld());
  // A key typed after the release comes after the release: the tap is seen first.
  keys.altDown().moment();
  ASSERT_TRUE(keys.keyboard.altHeld());
  keys.altUp().letter('x');
  keys.keyboard.endOfEvents();
  EXPECT_FALSE(keys.keyboard.altHeld());
  EXPECT_EQ(keys.take(), KeyList{"x"});
}

TEST(SdlKeyboard, FocusLossCancelsAPendingTap) {
  Keys keys;
  // SDL releases the keys first, then reports the lost focus.
  keys.altDown().altUp().focus(SDL_WINDOWEVENT_FOCUS_LOST).moment();
  EXPECT_FALSE(keys.keyboard.altHeld());
  EXPECT_TRUE(keys.take().empty());
}

TEST(SdlKeyboard, FocusLossAfterAltWasSeenDownIsACombinationNotATap) {
  Keys keys;
  keys.altDown().moment();
  ASSERT_TRUE(keys.keyboard.altHeld());
  keys.altUp().focus(SDL_WINDOWEVENT_FOCUS_LOST);
  keys.keyboard.endOfEvents();
  EXPECT_TRUE(keys.keyboard.altHeld());        // until the combination has been read
  EXPECT_EQ(keys.take(), KeyList{"\0\xA5"s});  // the PC's Alt+Tab
  EXPECT_FALSE(keys.keyboard.altHeld());
}

TEST(SdlKeyboard, FocusLossLongAfterAltWasReleasedIsNoCombination) {
  Keys keys;
  keys.altDown().moment();
  ASSERT_TRUE(keys.keyboard.altHeld());
  keys.altUp().moment();  // the program, busy elsewhere, does not ask again
  keys.later(2000);
  keys.focus(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(keys.take().empty());
}

TEST(SdlKeyboard, AltHeldWhileEnteringTheWindowIsIgnoredUntilReleased) {
  Keys keys;
  keys.focus(SDL_WINDOWEVENT_FOCUS_GAINED).altDown().moment();
  EXPECT_FALSE(keys.keyboard.altHeld());
  keys.letter('d');
  EXPECT_EQ(keys.take(), KeyList{"d"});
  keys.altUp().moment();
  EXPECT_FALSE(keys.keyboard.altHeld());
  keys.later(1000);
  keys.altDown().moment();
  EXPECT_TRUE(keys.keyboard.altHeld());
  // A press well after the focus came is the user's own.
  Keys other;
  other.focus(SDL_WINDOWEVENT_FOCUS_GAINED).moment();
  other.altDown().moment();
  EXPECT_TRUE(other.keyboard.altHeld());
}

TEST(SdlKeyboard, RightAltTypesTheLayoutsCharacterOrMakesACombination) {
  const auto rightAlt = [](Keys& keys, char c, const char* text) {
    const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
    keys.down(SDL_SCANCODE_RALT, SDLK_RALT).down(code, c, KMOD_RALT);
    if (text != nullptr) keys.text(text);
    keys.up(code, c, KMOD_RALT).up(SDL_SCANCODE_RALT, SDLK_RALT);
  };
  Keys keys;
  rightAlt(keys, 'q', "@");      // AltGr+Q on a German layout
  rightAlt(keys, 'm', "µ");      // a character the screen has
  rightAlt(keys, 'e', "€");      // one it has not: the combination
  rightAlt(keys, 'd', "d");      // the letter itself: the combination
  rightAlt(keys, 'f', nullptr);  // no text at all: the combination
  EXPECT_EQ(keys.take(), (KeyList{"@", "\xE6", "\0\x12"s, "\0\x20"s, "\0\x21"s}));
}

}  // namespace
}  // namespace pk
