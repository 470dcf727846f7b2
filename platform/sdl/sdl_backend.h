#pragma once
// The window back end: the active screen in an SDL2 window (integer scaled, crisp pixels),
// the keyboard from SDL key events, tones through SDL audio and the real clock.
#include <SDL.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics_screen.h"
#include "platform/screen_picture.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/text_screen.h"

namespace pk {

// No window can be opened: no display, or the video driver refuses.
struct DisplayUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SdlBackend : public Backend {
 public:
  struct Options {
    std::string videoDriver;   // empty: SDL's own choice (or SDL_VIDEODRIVER)
    std::string renderDriver;  // empty: SDL's own choice (or SDL_RENDER_DRIVER)
    int scale = 0;             // window size in multiples of 640 x 480; 0: the largest that fits
  };

  explicit SdlBackend(const Options& options);
  SdlBackend() : SdlBackend(Options{}) {}
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Where PrintScreen puts its pictures, asked at each press (the program's start
  // directory). Without it, the process's working directory.
  void setPictureDirectory(std::function<std::string()> directory) {
    pictureDirectory_ = std::move(directory);
  }

  void attach(const Display& display) override;
  std::string pollKey() override;
  std::string waitKey() override;
  bool altHeld() override;
  void wakeBy(double seconds) override;
  double elapsedSeconds() override;
  int secondsOfDay() override;
  void tone(double hertz, double seconds) override;
  void bell() override;

  bool soundAvailable() const { return sound_ && sound_->available(); }
  SDL_Window* window() const { return window_; }
  // The window's title bar text (UTF-8); a saved picture's note takes its place for a while.
  void setTitle(const std::string& title) override;
  std::string title() const { return shownTitle_; }
  SDL_Renderer* renderer() const { return renderer_; }
  // Presents the active screen now if anything on it changed (also used by tests).
  void present();

 private:
  // What the window showed at the last present, to present again only on a change.
  struct Shown {
    bool valid = false;
    DisplayMode mode = DisplayMode::Text;
    std::array<Cell, TextScreen::kColumns * TextScreen::kRows> cells{};
    int cursorRow = 0, cursorCol = 0;
    bool cursorOn = false;
    std::vector<uint8_t> pixels;
    std::array<Rgb6, 16> palette{};
  };

  void openWindow(const Options& options);
  void closeWindow();
  [[noreturn]] void refuse(const std::string& what);
  // The next waiting key, or "" (after sleeping until something is due, when the program
  // waits).
  std::string nextKey();
  void sleepUntilDue();
  double nextDue();
  void pumpEvents();
  void handleEvent(const SDL_Event& event);
  void handleWindowEvent(const SDL_WindowEvent& event);
  double clock() const;
  void presentIfDue();
  bool cursorBlinks() const;
  bool cursorBlinkOn();
  bool changedSinceShown(bool cursorOn) const;
  void remember(bool cursorOn);
  void savePicture();
  void showTitle();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::unique_ptr<SdlSound> sound_;
  SdlKeyboard keyboard_;
  const Display* display_ = nullptr;
  std::function<std::string()> pictureDirectory_;
  WindowTitle title_;
  std::string shownTitle_ = "polariskop";
  Shown shown_;
  bool exposed_ = true;  // the window needs its picture again whatever changed
  bool quitRequested_ = false;
  bool askedSincePoll_ = true;  // Alt state or time asked for since the last key poll
  uint64_t counterStart_ = 0;
  double counterFrequency_ = 1;
  double lastPresent_ = -1;
  double soundDue_ = 0;  // when the sound device may be closed; 0: it is
  double wakeBy_ = 0;    // the waiting loop's deadline for the next poll; 0: none
};

}  // namespace pk
