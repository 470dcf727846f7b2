#include "platform/sdl/sdl_backend.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/program_exit.h"
#include "platform/screen_render.h"
#include "platform/sdl/x11_title.h"

namespace pk {
namespace {

constexpr int kFrameWidth = GraphicsScreen::kWidth;
constexpr int kFrameHeight = GraphicsScreen::kHeight;
constexpr double kFrameInterval = 1.0 / 60.0;
constexpr double kCursorBlinkHalfPeriod = 0.25;
// A waiting program sleeps until an event comes or something is due; at the longest this
// long, in case a wake-up is missed.
constexpr double kLongestSleep = 1.0;
// Room left for the window frame and title bar when choosing the largest scale.
constexpr int kDecorationHeight = 40;
constexpr double kBellHertz = 800;
constexpr double kBellSeconds = 0.15;

// The largest whole multiple of the screen that fits the desktop of the first display.
int largestScaleThatFits() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / kFrameWidth, (usable.h - kDecorationHeight) / kFrameHeight);
  return std::max(scale, 1);
}

// PrintScreen, or Shift+F12 where the desktop keeps PrintScreen for itself (no screen of
// the program uses Shift+F12).
bool isPictureKey(const SDL_Keysym& keysym) {
  if (keysym.scancode == SDL_SCANCODE_PRINTSCREEN) return true;
  return keysym.scancode == SDL_SCANCODE_F12 && (keysym.mod & KMOD_SHIFT) != 0 &&
         (keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0;
}

}  // namespace

SdlBackend::SdlBackend(const Options& options) {
  // Ctrl-C is a key like any other; the terminal's interrupt must not end the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::signal(SIGINT, SIG_IGN);
  if (!options.videoDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str());
  if (!options.renderDriver.empty()) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, options.renderDriver.c_str());
  }
  // The picture is drawn by the processor anyway; SDL's own detour through an OpenGL
  // texture for the window surface costs more than it saves (a software OpenGL often
  // keeps a dozen threads busy for every blink of the cursor).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) refuse("cannot start the video driver");
  openWindow(options);
  // Audio only after the window exists: a sound server that is missing or hangs must not
  // keep the program from starting; it then runs silent.
  sound_ = std::make_unique<SdlSound>();
  SDL_StartTextInput();
  counterStart_ = SDL_GetPerformanceCounter();
  counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlBackend::openWindow(const Options& options) {
  const int scale = options.scale > 0 ? options.scale : largestScaleThatFits();
  window_ = SDL_CreateWindow("polariskop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kFrameWidth * scale, kFrameHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) refuse("cannot open a window");
  SDL_SetWindowMinimumSize(window_, kFrameWidth, kFrameHeight);
  // Without a chosen render driver: SDL's software renderer straight into the window,
  // else (a video driver without a window surface of its own) whatever SDL offers.
  if (options.renderDriver.empty())
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) refuse("cannot draw into the window");
  // Both screens are shown in the same 640 x 480 frame, enlarged by the largest whole
  // factor the window allows, so every screen pixel stays a crisp square.
  SDL_RenderSetLogicalSize(renderer_, kFrameWidth, kFrameHeight);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                               kFrameWidth, kFrameHeight);
  if (texture_ == nullptr) refuse("cannot create the screen picture");
  SDL_RaiseWindow(window_);
}

SdlBackend::~SdlBackend() {
  sound_.reset();
  closeWindow();
}

void SdlBackend::closeWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::refuse(const std::string& what) {
  const std::string reason = what + ": " + SDL_GetError();
  closeWindow();
  throw DisplayUnavailable(reason);
}

void SdlBackend::setTitle(const std::string& title) {
  title_.set(title);
  showTitle();
}

void SdlBackend::showTitle() {
  const std::string title = title_.at(clock());
  if (window_ == nullptr || title == shownTitle_) return;
  if (!setX11Title(window_, title)) SDL_SetWindowTitle(window_, title.c_str());
  shownTitle_ = title;
}

void SdlBackend::attach(const Display& display) {
  display_ = &display;
  exposed_ = true;
}

std::string SdlBackend::pollKey() {
  return nextKey();
}

std::string SdlBackend::waitKey() {
  for (;;) {
    askedSincePoll_ = true;
    std::string key = nextKey();
    if (!key.empty()) return key;
  }
}

void SdlBackend::wakeBy(double seconds) {
  wakeBy_ = seconds;
}

// A poll between two questions for the Alt state or the time belongs to a loop that waits
// (the menu, a timed message): without a key it sleeps until an event comes or something
// is due. A poll straight after a poll is one made while working (drawing a picture cell
// by cell, watching for Escape) and returns at once, so that the work is not slowed down.
std::string SdlBackend::nextKey() {
  const bool waiting = askedSincePoll_;
  askedSincePoll_ = false;
  keyboard_.pollBegins();
  pumpEvents();
  if (quitRequested_) throw ProgramExit{};
  showTitle();
  presentIfDue();
  std::string key = keyboard_.keyForPoll();
  // A key held back for one poll (so that its Alt is seen first) comes at the next one.
  if (key.empty() && waiting && !keyboard_.hasKey()) sleepUntilDue();
  wakeBy_ = 0;
  return key;
}

void SdlBackend::sleepUntilDue() {
  soundDue_ = sound_ ? sound_->closeWhenPlayedOut(clock()) : 0;
  const double milliseconds = std::ceil((nextDue() - clock()) * 1000);
  if (milliseconds > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds));
}

// The earliest of: the waiting loop's deadline, the title's own change, the sound device's
// closing, a change of the screen held back by the frame rate, the cursor's next blink.
double SdlBackend::nextDue() {
  const double now = clock();
  double due = now + kLongestSleep;
  if (wakeBy_ > now) due = std::min(due, wakeBy_);
  if (soundDue_ > now) due = std::min(due, soundDue_);
  if (title_.changesAt() > now) due = std::min(due, title_.changesAt());
  if (exposed_ || changedSinceShown(cursorBlinkOn())) {
    due = std::min(due, lastPresent_ + kFrameInterval);
  } else if (cursorBlinks()) {
    due = std::min(due, (std::floor(now / kCursorBlinkHalfPeriod) + 1) * kCursorBlinkHalfPeriod);
  }
  return due;
}

bool SdlBackend::altHeld() {
  askedSincePoll_ = true;
  pumpEvents();
  return keyboard_.altHeld();
}

double SdlBackend::elapsedSeconds() {
  askedSincePoll_ = true;
  return clock();
}

double SdlBackend::clock() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - counterStart_) / counterFrequency_;
}

int SdlBackend::secondsOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// The tone lasts as long as the program waits for it, as the loudspeaker did.
void SdlBackend::tone(double hertz, double seconds) {
  if (sound_) sound_->play(hertz, seconds);
  if (seconds > 0) SDL_Delay(static_cast<Uint32>(seconds * 1000));
}

void SdlBackend::bell() {
  if (sound_) sound_->play(kBellHertz, kBellSeconds);
}

// Takes every event waiting now. SDL ends one round of SDL_PollEvent at a marker of its
// own, so events queued behind that marker are taken in a further round.
void SdlBackend::pumpEvents() {
  SDL_Event event;
  do {
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
  } while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE);
  keyboard_.endOfEvents();
}

void SdlBackend::handleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    quitRequested_ = true;
  } else if (event.type == SDL_KEYDOWN && isPictureKey(event.key.keysym)) {
    if (event.key.repeat == 0) savePicture();
  } else {
    if (event.type == SDL_WINDOWEVENT) handleWindowEvent(event.window);
    keyboard_.handle(event);
  }
}

void SdlBackend::handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      exposed_ = true;
      break;
    default:
      break;
  }
}

bool SdlBackend::cursorBlinks() const {
  return display_ != nullptr && display_->mode == DisplayMode::Text &&
         display_->text->cursorVisible();
}

bool SdlBackend::cursorBlinkOn() {
  return static_cast<long long>(clock() / kCursorBlinkHalfPeriod) % 2 == 0;
}

void SdlBackend::presentIfDue() {
  if (clock() - lastPresent_ < kFrameInterval) return;
  present();
}

void SdlBackend::present() {
  const bool cursorOn = cursorBlinkOn();
  if (!exposed_ && !changedSinceShown(cursorOn)) return;
  const RgbImage picture = display_ == nullptr ? RgbImage{} : renderDisplay(*display_, cursorOn);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture.width == kFrameWidth && picture.height == kFrameHeight) {
    SDL_UpdateTexture(texture_, nullptr, picture.rgb.data(), kFrameWidth * 3);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
  remember(cursorOn);
  exposed_ = false;
  lastPresent_ = clock();
}

bool SdlBackend::changedSinceShown(bool cursorOn) const {
  if (display_ == nullptr) return !shown_.valid;
  if (!shown_.valid || shown_.mode != display_->mode) return true;
  if (display_->mode == DisplayMode::Text) {
    const TextScreen& text = *display_->text;
    const bool cursorShows = text.cursorVisible() && cursorOn;
    return std::memcmp(shown_.cells.data(), text.cells().data(), sizeof shown_.cells) != 0 ||
           shown_.cursorOn != cursorShows ||
           (cursorShows &&
            (shown_.cursorRow != text.cursorRow() || shown_.cursorCol != text.cursorCol()));
  }
  const GraphicsScreen& graphics = *display_->graphics;
  for (int i = 0; i < 16; ++i) {
    if (!(shown_.palette[i] == graphics.palette(i))) return true;
  }
  return shown_.pixels != graphics.pixels();
}

void SdlBackend::remember(bool cursorOn) {
  shown_.valid = true;
  if (display_ == nullptr) return;
  shown_.mode = display_->mode;
  if (display_->mode == DisplayMode::Text) {
    const TextScreen& text = *display_->text;
    shown_.cells = text.cells();
    shown_.cursorOn = text.cursorVisible() && cursorOn;
    shown_.cursorRow = text.cursorRow();
    shown_.cursorCol = text.cursorCol();
    return;
  }
  const GraphicsScreen& graphics = *display_->graphics;
  for (int i = 0; i < 16; ++i) shown_.palette[i] = graphics.palette(i);
  shown_.pixels = graphics.pixels();
}

void SdlBackend::savePicture() {
  if (display_ == nullptr) return;
  const std::string name =
      saveScreenPicture(*display_, pictureDirectory_ ? pictureDirectory_() : ".");
  if (name.empty()) {
    bell();
    return;
  }
  if (sound_) sound_->play(kPictureToneHertz, kPictureToneSeconds);
  title_.notePicture(name, clock());
  showTitle();
}

}  // namespace pk
