#pragma once
// The loudspeaker: square-wave tones queued to an SDL audio device. Without an audio device
// (no sound server, no card) the program runs silent. The device is open only while a tone
// plays and for a moment after: an open device's thread would wake the program every few
// milliseconds even in silence.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace pk {

class SdlSound {
 public:
  // Looks for the default output device; must follow the video initialisation so that a
  // missing sound server cannot keep the window from opening.
  SdlSound();
  ~SdlSound();
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  bool available() const { return available_; }
  bool deviceOpen() const { return device_ != 0; }
  // Queues a square wave of the given frequency and length behind what is still playing.
  void play(double hertz, double seconds);
  // Closes the device once what was queued has played out, a moment ago (now: seconds on
  // any steady clock). Returns when to ask again, on the same clock; 0 when it is closed.
  double closeWhenPlayedOut(double now);

 private:
  bool open();
  void close();
  double queuedSeconds() const;
  std::vector<int16_t> squareWave(double hertz, double seconds) const;

  bool available_ = false;
  SDL_AudioDeviceID device_ = 0;
  int sampleRate_ = 0;
  double playedOutAt_ = -1;  // when the queue was first seen empty; -1: not yet
};

}  // namespace pk
