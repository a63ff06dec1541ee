/*
 * Builds a moving test signal for both channels from the millisecond time alone, so the same `ms`
 * always yields the same bytes. The waveform is three summed sines. The spectrum is two Gaussian
 * peaks over a falling linear floor. Both are scaled by a slow per-channel swell.
 */
#include "synthetic_signal.h"

#include <cmath>

namespace vishost {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void FillSyntheticSignal(uint32_t ms, unsigned char spectrum[2][kVisSamples],
                         unsigned char waveform[2][kVisSamples]) {
  double t = ms / 1000.0;
  for (int channel = 0; channel < 2; ++channel) {
    // The right channel runs a little behind and a fifth higher.
    double phase = channel * 0.7;
    // The swell ranges from 0.1 to 1.0 over a four-second cycle (0.25 Hz).
    double swell = 0.55 + 0.45 * std::sin(2 * kPi * 0.25 * t + phase);
    // Cycles across the band: 1.5 to 4.5 for the left channel, 3 to 6 for the right.
    double base = 3.0 + 1.5 * std::sin(2 * kPi * 0.05 * t) + channel * 1.5;
    for (int i = 0; i < kVisSamples; ++i) {
      double x = static_cast<double>(i) / kVisSamples;
      double sample = 0.6 * std::sin(2 * kPi * (base * x + 2.0 * t) + phase) +
                      0.3 * std::sin(2 * kPi * (base * 2.5 * x - 3.0 * t)) +
                      0.1 * std::sin(2 * kPi * (base * 7.0 * x + 5.0 * t + phase));
      // The sine weights sum to 1.0 and swell is at most 1, so the value stays within -120..120
      // and fits a signed char.
      int value = static_cast<int>(std::lround(sample * swell * 120.0));
      // Negative samples are stored in two's complement, so -1 becomes 255.
      waveform[channel][i] = static_cast<unsigned char>(static_cast<signed char>(value));

      // Spectrum: two peaks that wander over the band on a falling floor.
      double peak1 = 0.08 + 0.05 * std::sin(2 * kPi * 0.3 * t + phase);
      double peak2 = 0.35 + 0.2 * std::sin(2 * kPi * 0.11 * t + 1.3 + phase);
      double level = 0.7 * std::exp(-std::pow((x - peak1) / 0.03, 2)) +
                     0.5 * std::exp(-std::pow((x - peak2) / 0.06, 2)) + 0.25 * (1.0 - x);
      int magnitude = static_cast<int>(std::lround(level * swell * 255.0));
      // At full swell the level can reach 0.7+0.5+0.25 = 1.45, which gives about 370, hence the
      // cap.
      if (magnitude > 255) magnitude = 255;
      if (magnitude < 0) magnitude = 0;
      spectrum[channel][i] = static_cast<unsigned char>(magnitude);
    }
  }
}

}  // namespace vishost
