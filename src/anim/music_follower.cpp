#include "anim/music_follower.h"

#include <cmath>

namespace kelvara {
namespace {

// The RMS of a full-scale sine in signed 8-bit samples: 127 / sqrt(2).
constexpr float kFullScaleRms = 89.8f;

// The share of the way a running value moves toward a new one after `dt`
// milliseconds, for a time constant of `tau` milliseconds.
float Follow(uint32_t dt, float tau) {
  return static_cast<float>(dt) / (tau + static_cast<float>(dt));
}

}  // namespace

void MusicFollower::Reset() {
  energy_ = 0.0f;
  earlierEnergy_ = 0.0f;
  average_ = 0.0f;
  level_ = 0.0f;
  beatStrength_ = 0.0f;
  lastMs_ = 0;
  lastBeatMs_ = 0;
  beatCount_ = 0;
  started_ = false;
  beatSeen_ = false;
  beat_ = false;
}

void MusicFollower::Feed(const uint8_t* spectrum, const uint8_t* waveform, uint32_t nowMs) {
  // Low band energy: the mean magnitude of the low bins of both channels.
  uint32_t sum = 0;
  for (int channel = 0; channel < kChannels; ++channel) {
    const uint8_t* row = spectrum + channel * kBins;
    for (int bin = kLowFirstBin; bin <= kLowLastBin; ++bin) sum += row[bin];
  }
  // The two frames before, no lower than the floor (so a rise out of
  // near-silence is measured from the floor, not from nothing).
  const float previous = energy_ > kBeatFloor ? energy_ : kBeatFloor;
  const float earlier = earlierEnergy_ > kBeatFloor ? earlierEnergy_ : kBeatFloor;
  earlierEnergy_ = energy_;
  energy_ = static_cast<float>(sum) / (kChannels * (kLowLastBin - kLowFirstBin + 1));

  // Loudness: integer sum of squares of the signed samples.
  uint32_t squares = 0;
  for (int i = 0; i < kChannels * kSamples; ++i) {
    const int32_t sample = static_cast<int8_t>(waveform[i]);
    squares += static_cast<uint32_t>(sample * sample);
  }
  float rms = std::sqrt(static_cast<float>(squares) / (kChannels * kSamples)) / kFullScaleRms;
  if (rms > 1.0f) rms = 1.0f;

  beat_ = false;
  beatStrength_ = 0.0f;
  if (!started_) {
    started_ = true;
    average_ = energy_;
    earlierEnergy_ = energy_;
    level_ = rms;
    lastMs_ = nowMs;
    return;
  }
  // Time runs forward; a clock that stands still or steps back adds nothing.
  const int32_t step = static_cast<int32_t>(nowMs - lastMs_);
  const uint32_t dt = step > 0 ? static_cast<uint32_t>(step) : 0;
  lastMs_ = nowMs;

  const bool rested = !beatSeen_ || static_cast<int32_t>(nowMs - lastBeatMs_) >=
                                        static_cast<int32_t>(kRefractoryMs);
  if (rested && energy_ >= kBeatFloor && energy_ >= kBeatRatio * average_ &&
      (energy_ >= kBeatRise * previous || energy_ >= kBeatRise * kBeatRise * earlier)) {
    beat_ = true;
    beatSeen_ = true;
    lastBeatMs_ = nowMs;
    ++beatCount_;
    // An average of 0 (a kick out of digital silence) counts as the floor.
    beatStrength_ = energy_ / (average_ > 1.0f ? average_ : 1.0f);
  }
  average_ += (energy_ - average_) * Follow(dt, kAverageMs);

  if (rms >= level_) {
    level_ = rms;
  } else {
    level_ += (rms - level_) * Follow(dt, kLevelFallMs);
  }
}

}  // namespace kelvara
