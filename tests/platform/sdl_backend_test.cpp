// The window back end on SDL's offscreen video driver: events pushed into SDL's queue, the
// picture read back from the window.
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/program_exit.h"
#include "platform/screen_render.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

using namespace std::string_literals;

SdlBackend::Options offscreen(int scale) {
  SdlBackend::Options options;
  options.videoDriver = "offscreen";
  options.renderDriver = "software";
  options.scale = scale;
  return options;
}

void pushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class SdlBackendTest : public testing::Test {
 protected:
  void open(int scale) {
    backend.reset();
    backend = std::make_unique<SdlBackend>(offscreen(scale));
    display.text = &text;
    display.graphics = &graphics;
    backend->attach(display);
  }
  // Without a sound device unless a test asks for SDL's silent stand-in device.
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "none", 1);
    open(1);
  }
  void TearDown() override {
    backend.reset();
    unsetenv("SDL_AUDIODRIVER");
  }

  // The picture in the whole window, as RGB rows. Reading goes through the viewport, which
  // covers only the enlarged screen: it is opened to the whole window for the read.
  RgbImage windowPicture() {
    SDL_Renderer* renderer = backend->renderer();
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    RgbImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    EXPECT_EQ(
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, image.rgb.data(), width * 3),
        0)
        << SDL_GetError();
    SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
    return image;
  }

  TextScreen text;
  GraphicsScreen graphics;
  Display display;
  std::unique_ptr<SdlBackend> backend;
};

TEST_F(SdlBackendTest, KeysPushedIntoSdlArriveAsKeyStrings) {
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10);
  pushText("ü");
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_4, SDLK_KP_4);  // NumLock off: cursor left
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM);
  pushText("4");
  EXPECT_EQ(backend->pollKey(), "\r");
  EXPECT_EQ(backend->pollKey(), "\0\x44"s);
  EXPECT_EQ(backend->waitKey(), "\x81");
  EXPECT_EQ(backend->pollKey(), "\0K"s);
  EXPECT_EQ(backend->pollKey(), "4");
  EXPECT_EQ(backend->pollKey(), "");
}

TEST_F(SdlBackendTest, AltCombinationAndTap) {
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_D, SDLK_d, KMOD_LALT);
  pushText("d");
  pushKey(SDL_KEYUP, SDL_SCANCODE_D, SDLK_d, KMOD_LALT);
  // Alt and D arrived at once: the program is shown Alt held first, then Alt+D.
  EXPECT_EQ(backend->pollKey(), "");
  EXPECT_TRUE(backend->altHeld());
  EXPECT_EQ(backend->pollKey(), "\0\x20"s);
  EXPECT_TRUE(backend->altHeld());
  pushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT);
  EXPECT_FALSE(backend->altHeld());
  // A tap between two polls.
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
  pushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT);
  EXPECT_EQ(backend->pollKey(), "");
  EXPECT_TRUE(backend->altHeld());
  EXPECT_FALSE(backend->altHeld());
}

// An input box reads keys and never asks for Alt: an Alt pressed there (with B, or alone)
// must not be seen as a tap by the menu bar afterwards, or its next Escape would end the
// program.
TEST_F(SdlBackendTest, AltPressedInADialogIsGoneWhenTheDialogCloses) {
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b, KMOD_LALT);
  pushText("b");
  pushKey(SDL_KEYUP, SDL_SCANCODE_B, SDLK_b, KMOD_LALT);
  pushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT);
  EXPECT_EQ(backend->waitKey(), "\0\x30"s);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
  pushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
  EXPECT_EQ(backend->waitKey(), "\r");
  EXPECT_EQ(backend->pollKey(), "");
  EXPECT_FALSE(backend->altHeld());
}

TEST_F(SdlBackendTest, ClosingTheWindowEndsTheProgram) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_THROW(backend->pollKey(), ProgramExit);
}

TEST_F(SdlBackendTest, PrintScreenSavesNumberedPicturesUnseenByTheProgram) {
  const test::ScratchDirectory scratch{"sdl-print-screen"};
  const std::filesystem::path directory = scratch.path();
  backend->setPictureDirectory([&] { return directory.string(); });
  text.writeText(1, 1, "\xDB", 0x0E);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
  pushKey(SDL_KEYUP, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
  EXPECT_EQ(backend->pollKey(), "");
  // Shift+F12 takes the same picture; F12 alone and Ctrl+Shift+F12 are keys of the program.
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT);
  pushKey(SDL_KEYUP, SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT);
  EXPECT_EQ(backend->pollKey(), "");
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12, SDLK_F12);
  EXPECT_EQ(backend->pollKey(), "\0\x86"s);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT | KMOD_LCTRL);
  EXPECT_EQ(backend->pollKey(), "\0\x86"s);
  EXPECT_TRUE(std::filesystem::exists(directory / "bild001.png"));
  EXPECT_TRUE(std::filesystem::exists(directory / "bild002.png"));
  EXPECT_FALSE(std::filesystem::exists(directory / "bild003.png"));
  EXPECT_EQ(backend->title(), "polariskop: bild002.png gespeichert");
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&png, (directory / "bild001.png").c_str()), 0);
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  ASSERT_NE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr), 0);
  EXPECT_EQ(rgb, renderDisplay(display, true).rgb);
}

TEST_F(SdlBackendTest, WindowShowsTheActiveScreenAtItsScale) {
  drawTestPattern(text);
  drawTestPattern(graphics);
  for (const int scale : {1, 2}) {
    open(scale);
    for (const DisplayMode mode : {DisplayMode::Text, DisplayMode::Graphics}) {
      display.mode = mode;
      backend->present();
      const RgbImage shown = windowPicture();
      EXPECT_EQ(shown.width, 640 * scale);
      EXPECT_EQ(shown.height, 480 * scale);
      EXPECT_TRUE(shown.rgb == scaleImage(renderDisplay(display, false), scale).rgb)
          << "scale " << scale << (mode == DisplayMode::Text ? " text" : " graphics");
    }
  }
}

TEST_F(SdlBackendTest, LargerWindowKeepsWholePixelsCentred) {
  SDL_SetWindowSize(backend->window(), 1000, 700);
  drawTestPattern(text);
  EXPECT_EQ(backend->pollKey(), "");  // takes the resize, presents
  backend->present();
  const RgbImage shown = windowPicture();
  ASSERT_EQ(shown.width, 1000);
  ASSERT_EQ(shown.height, 700);
  const RgbImage frame = renderDisplay(display, false);
  const int left = (1000 - 640) / 2, top = (700 - 480) / 2;
  for (int y = 0; y < 480; y += 3) {
    for (int x = 0; x < 640; x += 3) {
      const size_t s = (static_cast<size_t>(y + top) * 1000 + x + left) * 3;
      const size_t f = (static_cast<size_t>(y) * 640 + x) * 3;
      ASSERT_EQ(shown.rgb[s], frame.rgb[f]) << x << "," << y;
      ASSERT_EQ(shown.rgb[s + 2], frame.rgb[f + 2]) << x << "," << y;
    }
  }
}

// A poll after a question for the Alt state or the time belongs to a waiting loop: it
// sleeps until something is due, the loop's deadline or the cursor's next blink. A poll
// right after a poll belongs to work in progress (a picture drawn cell by cell that
// watches for Esc) and returns at once.
TEST_F(SdlBackendTest, WaitingPollsSleepUntilSomethingIsDueBusyPollsReturnAtOnce) {
  using Clock = std::chrono::steady_clock;
  backend->pollKey();  // the window's own first events
  const auto sleptFor = [&](double deadline) {
    backend->present();
    const double start = backend->elapsedSeconds();
    if (deadline > 0) backend->wakeBy(start + deadline);
    EXPECT_EQ(backend->pollKey(), "");
    return backend->elapsedSeconds() - start;
  };
  const double untilDeadline = sleptFor(0.3);
  EXPECT_GE(untilDeadline, 0.295);
  EXPECT_LT(untilDeadline, 0.9);
  text.showCursor(true);
  EXPECT_LT(sleptFor(0), 0.26);  // the cursor's next blink
  EXPECT_LT(sleptFor(0.9), 0.26);
  text.showCursor(false);

  backend->pollKey();
  const auto busyStart = Clock::now();
  for (int i = 0; i < 100; ++i) {
    text.writeText(1 + i % 80, 1, "x", 0x07);
    ASSERT_EQ(backend->pollKey(), "");
  }
  const std::chrono::duration<double> busy = Clock::now() - busyStart;
  EXPECT_LT(busy.count(), untilDeadline);
}

// An open audio device's thread wakes the program every few milliseconds even in silence:
// the device is open while a tone plays and a moment after, then closed until the next.
TEST_F(SdlBackendTest, TheSoundDeviceIsOpenOnlyAroundATone) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlSound sound;
  ASSERT_TRUE(sound.available());
  EXPECT_FALSE(sound.deviceOpen());
  for (int tone = 0; tone < 2; ++tone) {
    sound.play(2000, 0.05);
    EXPECT_TRUE(sound.deviceOpen());
    const Uint64 start = SDL_GetTicks64();
    while (sound.closeWhenPlayedOut(static_cast<double>(SDL_GetTicks64()) / 1000) != 0 &&
           SDL_GetTicks64() - start < 3000) {
      SDL_Delay(10);
    }
    EXPECT_FALSE(sound.deviceOpen());
    EXPECT_GE(SDL_GetTicks64() - start, 250u);  // the tone, and the moment after it
  }
}

TEST_F(SdlBackendTest, ClockAndSoundWorkWithOrWithoutAnAudioDevice) {
  for (const std::string driver : {"none", "dummy"}) {
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    open(1);
    EXPECT_EQ(backend->soundAvailable(), driver == "dummy");
    const double before = backend->elapsedSeconds();
    backend->tone(2000, 0.05);
    backend->bell();
    const double after = backend->elapsedSeconds();
    EXPECT_GE(after - before, 0.045) << driver;  // the tone lasts while the program waits
    EXPECT_LT(after - before, 2.0) << driver;
  }
  const int seconds = backend->secondsOfDay();
  EXPECT_GE(seconds, 0);
  EXPECT_LT(seconds, 86400);
}

}  // namespace
}  // namespace pk
