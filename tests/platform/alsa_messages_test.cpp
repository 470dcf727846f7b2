// Without a sound card the program runs silent, and silently: ALSA's own lines about the
// missing card do not reach standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_sound.h"

namespace pk {
namespace {

// What the body wrote to file descriptor 2.
template <typename Body>
std::string standardErrorOf(Body body) {
  std::fflush(stderr);
  const int saved = dup(2);
  std::FILE* capture = std::tmpfile();
  dup2(fileno(capture), 2);
  body();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

TEST(SdlSound, LooksForAnAlsaDeviceWithoutAWord) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  bool available = false;
  const std::string said = standardErrorOf([&] {
    SdlSound sound;
    available = sound.available();
  });
  unsetenv("SDL_AUDIODRIVER");
  if (available) GTEST_SKIP() << "this machine has an ALSA sound device";
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace pk
