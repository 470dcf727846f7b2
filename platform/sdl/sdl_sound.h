#pragma once
// The loudspeaker: square-wave tones queued to an SDL audio device. Without an audio device
// (no sound server, no card) the program runs silent.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace pk {

class SdlSound {
 public:
  // Opens the default output device; must follow the video initialisation so that a
  // missing sound server cannot keep the window from opening.
  SdlSound();
  ~SdlSound();
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  bool available() const { return device_ != 0; }
  // Queues a square wave of the given frequency and length behind what is still playing.
  void play(double hertz, double seconds);

 private:
  std::vector<int16_t> squareWave(double hertz, double seconds) const;

  SDL_AudioDeviceID device_ = 0;
  int sampleRate_ = 0;
};

}  // namespace pk
