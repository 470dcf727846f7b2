#pragma once
// The PC keyboard as the program knows it, fed from SDL key, text and focus events: key
// strings (one character, or code 0 and a PC scan code) in a type-ahead buffer, and the
// state of the Alt key kept from the key events themselves.
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace pk {

class SdlKeyboard {
 public:
  // Takes one SDL event; events other than keys, text input and focus changes are ignored.
  void handle(const SDL_Event& event);
  // Called after the events waiting at one moment have all been handled.
  void endOfEvents();
  // Called as the program polls the keyboard, before the events are taken: a tap of Alt
  // counts until then, so that one pressed in a dialog that never asked for Alt (an input
  // box) is not taken for a tap by the menu bar afterwards.
  void pollBegins() { altLatched_ = false; }

  bool hasKey() const { return !buffer_.empty(); }
  std::string takeKey();
  // The key for the program's poll. A key pressed with Alt before the program has seen Alt
  // down waits for one poll, so that Alt comes first, as it does for a typing hand.
  std::string keyForPoll();

  // True while Alt is down, and once more after an Alt press that came and went since the
  // previous question and the previous poll, so that a tap shorter than one poll is still
  // seen.
  bool altHeld();

 private:
  static constexpr size_t kBufferKeys = 64;

  bool altDown() const { return leftAltDown_ || rightAltDown_; }
  void keyDown(const SDL_KeyboardEvent& key);
  void keyUp(const SDL_KeyboardEvent& key);
  void textInput(const char* utf8);
  // A key press whose meaning the text input following it in the same moment decides.
  enum class Pending { None, RightAlt, Keypad };
  void hold(Pending kind, const std::string& key, SDL_Keycode sym);
  void resolvePending(std::string_view text);
  void commitPending();
  void focusGained(uint32_t timestamp);
  void focusLost(uint32_t timestamp);
  void push(std::string key);  // pressed now, with Alt as it is now
  void push(std::string key, bool withAlt);

  struct WaitingKey {
    std::string key;
    bool withAlt;             // pressed while Alt was down
    bool keptForAlt = false;  // one poll already passed it by for Alt to be seen first
  };
  std::deque<WaitingKey> buffer_;
  bool leftAltDown_ = false;
  bool rightAltDown_ = false;
  bool altLatched_ = false;      // pressed since the last altHeld() and the last poll
  bool altSeenDown_ = false;     // the last altHeld() answered true
  bool altFromOutside_ = false;  // the press began in another window: ignored until released
  bool focusJustGained_ = false;
  uint32_t focusGainedAt_ = 0;
  uint32_t altReleasedAt_ = 0;
  bool dropNextText_ = false;  // the key press was a combination; its text is not typed
  Pending pending_ = Pending::None;
  std::string pendingKey_;  // what the held press gives without a character of its own
  SDL_Keycode pendingSym_ = SDLK_UNKNOWN;
  bool pendingWithAlt_ = false;
};

// The key string of one key press, or "" when the press gives no key of its own (printable
// characters arrive as text input; modifier keys alone give nothing).
std::string keyForPress(const SDL_Keysym& keysym, bool alt);

}  // namespace pk
