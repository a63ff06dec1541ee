// Follows the music from the bytes the host writes into the module record
// before each render call: a loudness level from the waveform and beats from
// the spectrum's low band. It keeps no clock of its own (each frame brings
// its time), allocates nothing and gives the same answers for the same
// input, so its decisions can be replayed in tests.
//
// Beats: the low band's energy (the mean magnitude of spectrum bins 1 to 8
// of both channels, about 40 to 340 Hz at the host's 38 Hz per bin) is
// compared with its own running average (time constant one second). A frame
// starts a beat when that energy
//   - is above an absolute floor (so near-silence never beats),
//   - is at least kBeatRatio times the running average,
//   - has risen at least kBeatRise times over the previous frame's, or
//     kBeatRise squared times over the frame's before it (an onset split
//     between two frames' audio), each taken as no lower than the floor;
//     so a slow swell, or a level that has jumped and then stays, gives at
//     most the one beat of the jump, and
//   - comes at least kRefractoryMs after the previous beat (one kick, whose
//     energy lasts a few frames, is one beat).
// The first frame only seeds the average.
//
// Loudness: the RMS of both channels' waveform samples, relative to a
// full-scale sine, clamped to 0..1. It rises at once and falls with a time
// constant of a third of a second, so it does not flicker between the
// samples of one frame and the next.
#pragma once

#include <cstdint>

namespace kelvara {

class MusicFollower {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kBins = 576;     // spectrum bytes per channel
  static constexpr int kSamples = 576;  // waveform bytes per channel
  static constexpr int kLowFirstBin = 1;
  static constexpr int kLowLastBin = 8;
  static constexpr float kBeatFloor = 12.0f;  // mean low-band magnitude, 0..255
  static constexpr float kBeatRatio = 1.6f;
  static constexpr float kBeatRise = 1.3f;
  static constexpr float kStrongBeatRatio = 2.5f;
  static constexpr uint32_t kRefractoryMs = 200;
  static constexpr float kAverageMs = 1000.0f;
  static constexpr float kLevelFallMs = 333.0f;

  MusicFollower() { Reset(); }
  virtual ~MusicFollower() = default;

  void Reset();

  // One frame: `spectrum` and `waveform` each hold kChannels rows of 576
  // bytes as the host lays them out (spectrum: magnitudes, low frequencies
  // first; waveform: signed 8-bit samples stored as unsigned bytes).
  void Feed(const uint8_t* spectrum, const uint8_t* waveform, uint32_t nowMs);

  // Loudness 0..1 after the last Feed.
  float Level() const { return level_; }
  // Whether the last Feed started a beat, and how strong it was (the low
  // band's energy over its running average; 0 when no beat).
  bool Beat() const { return beat_; }
  bool StrongBeat() const { return beat_ && beatStrength_ >= kStrongBeatRatio; }
  float BeatStrength() const { return beatStrength_; }
  uint32_t BeatCount() const { return beatCount_; }
  // The low band's energy of the last frame and its running average.
  float LowEnergy() const { return energy_; }
  float AverageEnergy() const { return average_; }

 private:
  float energy_;
  float earlierEnergy_;  // the frame before the last
  float average_;
  float level_;
  float beatStrength_;
  uint32_t lastMs_;
  uint32_t lastBeatMs_;
  uint32_t beatCount_;
  bool started_;
  bool beatSeen_;
  bool beat_;
};

}  // namespace kelvara
