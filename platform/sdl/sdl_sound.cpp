/*
 * Opens one mono 16-bit SDL device at construction and leaves it running; each tone is computed in
 * full as a square wave and queued, so play returns without waiting for the sound. If no device
 * opens, device_ stays 0 and playing does nothing.
 */
#include "platform/sdl/sdl_sound.h"

#include <cmath>

#include "platform/sdl/alsa_messages.h"

namespace pk {
namespace {

constexpr int kPreferredRate = 48000;
constexpr int16_t kAmplitude = 6000;  // a square wave is loud; about a fifth of full scale
constexpr double kMaxQueuedSeconds = 2.0;

}  // namespace

SdlSound::SdlSound() {
  const QuietAlsaMessages quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kPreferredRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  SDL_AudioSpec obtained{};
  // Only the rate may differ from the request, so the samples can stay 16-bit mono but must be
  // computed with the obtained rate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  sampleRate_ = obtained.freq;
  SDL_PauseAudioDevice(device_, 0);
}

SdlSound::~SdlSound() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSound::play(double hertz, double seconds) {
  if (device_ == 0 || hertz <= 0 || seconds <= 0) return;
  // Bytes to seconds: 96000 queued bytes at 48000 samples a second are 1.0.
  const double queued =
      static_cast<double>(SDL_GetQueuedAudioSize(device_)) / (sizeof(int16_t) * sampleRate_);
  if (queued > kMaxQueuedSeconds) return;
  const std::vector<int16_t> samples = squareWave(hertz, seconds);
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

std::vector<int16_t> SdlSound::squareWave(double hertz, double seconds) const {
  const auto count = static_cast<size_t>(std::nearbyint(seconds * sampleRate_));
  std::vector<int16_t> samples(count);
  // The part of a period one sample covers: 12000 Hz at 48000 gives 0.25, so two samples high,
  // then two low.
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
