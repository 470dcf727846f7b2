#pragma once
// The browser back end: the active screen in the page's canvas (the same 640 x 480 picture
// the window shows, enlarged by the page in whole multiples), the keyboard from the page's
// key and focus events, tones through Web Audio and the browser's clock. A poll that waits
// gives the browser its turn: the single-threaded build runs the program on the page's own
// thread and suspends it there; the threaded build runs it on a thread of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/screen_picture.h"
#include "platform/sdl/dom_keyboard.h"

namespace pk {

class WebBackend : public Backend {
 public:
  WebBackend();

  // Where PrintScreen puts its pictures, asked at each press (the program's start directory).
  void setPictureDirectory(std::function<std::string()> directory) {
    pictureDirectory_ = std::move(directory);
  }

  void attach(const Display& display) override;
  std::string pollKey() override;
  std::string waitKey() override;
  bool altHeld() override;
  double elapsedSeconds() override;
  int secondsOfDay() override;
  void tone(double hertz, double seconds) override;
  void bell() override;
  void setTitle(const std::string& title) override;

  // The program has ended with status: the page says so and offers to load it again.
  void programEnded(int status, const std::string& note);

 private:
  std::string nextKey(bool waiting);
  void takeEvents();
  void takeEvent(const std::string& event);
  void present(bool whenChanged);
  double clock() const;
  bool cursorBlinkOn() const;
  void savePicture();
  void showTitle();

  DomKeyboard keyboard_;
  const Display* display_ = nullptr;
  std::function<std::string()> pictureDirectory_;
  WindowTitle title_;
  std::string shownTitle_;
  std::string shownText_;
  bool askedSincePoll_ = true;
  bool framePresented_ = false;
  long long idlePolls_ = 0;
  double start_ = 0;
  double lastYield_ = 0;
  double lastPresent_ = -1;
  std::vector<uint8_t> shownPicture_;
};

}  // namespace pk
