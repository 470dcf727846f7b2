#pragma once
// What a back end (the window, or the headless test machine) supplies to the Machine:
// keys, the Alt state, time, sound, and the presentation of the active screen.
#include <cstdint>
#include <string>

namespace pk {

class TextScreen;
class GraphicsScreen;

enum class DisplayMode { Text, Graphics };

// The screens a back end presents; owned by the Machine.
struct Display {
  DisplayMode mode = DisplayMode::Text;
  const TextScreen* text = nullptr;
  const GraphicsScreen* graphics = nullptr;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual void attach(const Display& display) = 0;

  // One keyboard poll: a key string (one character, or code 0 and a PC scan code), or an
  // empty string when no key is waiting. An empty poll is an idle moment: the back end
  // presents the screen, lets a little time pass (real or virtual) and may end the program
  // by throwing ProgramExit (closed window, key script run out).
  virtual std::string pollKey() = 0;
  // A waiting read: the next key string. A back end that knows the program now blocks (a
  // script that has run out) may end the program here instead.
  virtual std::string waitKey() {
    for (;;) {
      std::string key = pollKey();
      if (!key.empty()) return key;
    }
  }
  virtual bool altHeld() = 0;
  // The deadline of a waiting loop (a timed box), on the elapsedSeconds() clock: the idle
  // moment of the next poll ends by then. A back end that sleeps until something happens
  // needs it; one with a virtual clock may ignore it.
  virtual void wakeBy(double /*seconds*/) {}

  virtual double elapsedSeconds() = 0;  // monotonic, at least 1/18 s resolution
  virtual int secondsOfDay() = 0;       // 0 .. 86399, local time of day

  virtual void tone(double hertz, double seconds) = 0;
  virtual void bell() = 0;

  // The line a window shows in its title bar (UTF-8); a back end without one keeps it.
  virtual void setTitle(const std::string& /*title*/) {}
};

}  // namespace pk
