#include "audio_feed.h"

#include <cmath>

// kissfft's header-only C++ transform (Debian's libkissfft-dev), which
// builds for Windows as it does natively.
#include "kissfft.hh"

namespace vishost {

struct AudioFeed::Fft {
  kissfft<float> transform{static_cast<std::size_t>(kFftSize), false};
};

AudioFeed::AudioFeed() : fft_(new Fft), window_(kFftSize), in_(kFftSize), out_(kFftSize) {
  for (int i = 0; i < kFftSize; ++i)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * 3.14159265358979 * i / kFftSize));
}

AudioFeed::~AudioFeed() = default;

void AudioFeed::Fill(const AudioClip& clip, double ms, unsigned char spectrum[2][kVisSamples],
                     unsigned char waveform[2][kVisSamples]) {
  const int64_t start = static_cast<int64_t>(std::floor(ms * clip.sampleRate / 1000.0));
  int16_t left, right;
  for (int i = 0; i < kVisSamples; ++i) {
    clip.At(start + i, &left, &right);
    waveform[0][i] = static_cast<unsigned char>(static_cast<signed char>(left >> 8));
    waveform[1][i] = static_cast<unsigned char>(static_cast<signed char>(right >> 8));
  }
  // A Hann window's gain is a half, and a real sine's energy splits between
  // two bins: 4 / N turns a bin's magnitude into the sine's amplitude.
  const float scale = 4.0f / (kFftSize * 32768.0f);
  const int64_t first = start + kVisSamples / 2 - kFftSize / 2;
  for (int channel = 0; channel < 2; ++channel) {
    for (int i = 0; i < kFftSize; ++i) {
      clip.At(first + i, &left, &right);
      in_[i] = std::complex<float>((channel ? right : left) * window_[i], 0.0f);
    }
    fft_->transform.transform(in_.data(), out_.data());
    for (int bin = 0; bin < kVisSamples; ++bin) {
      const float amplitude = std::abs(out_[bin]) * scale;
      float value = linearGain_ > 0.0f ? 255.0f * linearGain_ * amplitude
                                       : 255.0f * std::sqrt(amplitude > 1.0f ? 1.0f : amplitude);
      if (value > 255.0f) value = 255.0f;
      spectrum[channel][bin] = static_cast<unsigned char>(std::lround(value));
    }
  }
}

}  // namespace vishost
