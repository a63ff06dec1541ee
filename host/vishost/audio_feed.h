// What a player writes into the module record before each render call, made
// from the sound at one moment: 576 waveform samples per channel (signed
// 8-bit, stored as unsigned bytes) starting at that moment, and 576 spectrum
// magnitudes per channel, low frequencies first, from a Hann-windowed FFT of
// 1152 samples centred on the waveform's block (at 44.1 kHz, 38 Hz a bin).
// A magnitude byte is 255 times the square root of the bin's amplitude as a
// share of full scale, so quiet sounds still show (-48 dB gives 1). Other
// players scale it otherwise; SetLinearGain gives the bytes as another one
// does, linear in the amplitude.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio_clip.h"
#include "vis_records.h"

namespace vishost {

class AudioFeed {
 public:
  static constexpr int kFftSize = 2 * kVisSamples;
  AudioFeed();
  ~AudioFeed();

  // Fills both channels' rows for the sound of `clip` at `ms` milliseconds.
  void Fill(const AudioClip& clip, double ms, unsigned char spectrum[2][kVisSamples],
            unsigned char waveform[2][kVisSamples]);

  // 0 (the default): the square-root scale above. Otherwise a byte is 255
  // times `gain` times the amplitude as a share of full scale (at most 255).
  void SetLinearGain(float gain) { linearGain_ = gain; }

 private:
  struct Fft;
  std::unique_ptr<Fft> fft_;
  std::vector<float> window_;
  std::vector<std::complex<float>> in_, out_;
  float linearGain_ = 0.0f;
};

}  // namespace vishost
