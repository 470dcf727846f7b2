/*
 * Synthesises tones as 16-bit samples and queues them to an SDL device that play() opens on
 * demand. The constructor opens the device once as a probe, and available_ then decides whether
 * play() does anything. The caller has to keep calling closeWhenPlayedOut(), since only that or
 * destruction closes an idle device.
 */
#include "platform/sdl/sdl_sound.h"

#include <cmath>

#include "platform/sdl/alsa_messages.h"

namespace pk {
namespace {

constexpr int kPreferredRate = 48000;
constexpr int16_t kAmplitude = 6000;  // a square wave is loud; about a fifth of full scale
constexpr double kMaxQueuedSeconds = 2.0;
// What the device still holds after its queue ran empty is out by then.
constexpr double kPlayOutSeconds = 0.25;

}  // namespace

SdlSound::SdlSound() {
  const QuietAlsaMessages quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  available_ = open();
  if (!available_) {
    // Balances the init above, so the destructor has nothing to undo while available_ is false.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  close();  // until the first tone
}

SdlSound::~SdlSound() {
  if (!available_) return;
  close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSound::open() {
  SDL_AudioSpec wanted{};
  wanted.freq = kPreferredRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  SDL_AudioSpec obtained{};
  // Only the rate may differ from the request; SDL converts the rest, so counting two bytes per
  // sample in queuedSeconds() holds.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return false;
  sampleRate_ = obtained.freq;
  playedOutAt_ = -1;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSound::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

double SdlSound::queuedSeconds() const {
  return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / (sizeof(int16_t) * sampleRate_);
}

void SdlSound::play(double hertz, double seconds) {
  if (!available_ || hertz <= 0 || seconds <= 0) return;
  if (device_ == 0 && !open()) return;
  const double queued = queuedSeconds();
  // The limit looks at what already waits: with 1.9 s queued a 5 s tone is taken whole, with 2.1 s
  // it is dropped.
  if (queued > kMaxQueuedSeconds) return;
  const std::vector<int16_t> samples = squareWave(hertz, seconds);
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  playedOutAt_ = -1;
}

double SdlSound::closeWhenPlayedOut(double now) {
  if (device_ == 0) return 0;
  const double queued = queuedSeconds();
  if (queued > 0) {
    playedOutAt_ = -1;
    return now + queued + kPlayOutSeconds;
  }
  // The first empty sighting starts the wait: seen at 10.0, it returns 10.25, and a call from then
  // on closes.
  if (playedOutAt_ < 0) playedOutAt_ = now;
  if (now - playedOutAt_ < kPlayOutSeconds) return playedOutAt_ + kPlayOutSeconds;
  close();
  return 0;
}

std::vector<int16_t> SdlSound::squareWave(double hertz, double seconds) const {
  const auto count = static_cast<size_t>(std::nearbyint(seconds * sampleRate_));
  std::vector<int16_t> samples(count);
  // At 48000 samples a second, 1000 Hz advances 1/48 period per sample: about 24 high, then 24
  // low.
  const double step = hertz / sampleRate_;
  double phase = 0;  // in periods
  for (int16_t& sample : samples) {
    sample = phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
  }
  return samples;
}

}  // namespace pk
