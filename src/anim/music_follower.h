// Follows the music from the bytes the host writes into the module record
// before each render call: a loudness level from the waveform, and beats
// from the spectrum. It keeps no clock of its own (each frame brings its
// time, at whatever rate and regularity the host calls), allocates nothing
// and gives the same answers for the same input, so its decisions can be
// replayed in tests.
//
// Beats follow one of two rules.
//
// The pulse (the default) is a beat tracker:
//   - Onset strength: the spectrum is summed into nine bands an octave or
//     so wide; each band's log level is compared with the same band of the
//     frame about a frame's audio earlier (at least kFluxReachMs back), and
//     the rises are added up, the bass's counting most. Being a sum of log
//     ratios it does not depend on the host's scale for the bytes or on how
//     loud the music is. It is then measured against its own running mean
//     and deviation (a few seconds), so dense music and sparse music alike
//     give onsets that stand out by the same measure; on the tempo's grid
//     one counts at most twelve deviations, so the first hits, before
//     the statistics know the music, do not swamp it.
//   - Tempo: the onsets' excess over their mean, normalised, is laid on a
//     grid of kCellMs cells (each frame's value covering the cells since
//     the frame before, however irregular the frames), and its running
//     autocorrelation over the last seconds scores each period from 60 to
//     200 beats a minute by how well the beat and its multiples (two,
//     three and four beats) repeat, against the mean over the tempo range,
//     weighted towards about 120 beats a minute. The period is refined
//     between the frames' lags from the peak of its highest multiple. A
//     period held gives way only to a clearly better one.
//   - Phase: a comb of the last ten periods laid over the grid finds where
//     the beats fall, phases compared by the comb's mass over a few cells
//     (a kick's spread onset outweighs a sharper, lighter hit between the
//     beats); a phase that has held for some beats gives way only to a
//     clearly stronger one. The next beat is predicted from it.
//   - A beat is given on the pulse: on the frame of an onset within a
//     quarter period (at most kSnapMs) of the predicted time, or else on the
//     first frame after the predicted time, so a soft hit, or a frame that
//     comes late, still gives the beat. A loud hit between the beats gives
//     none. Predicted beats come only while onsets keep coming (a fair
//     share of the beats' own, within most of a period) and only on a
//     frame not far quieter than the music before it, so the beats stop
//     with the music.
//   - Without a steady pulse (too little repetition in the onsets, or none
//     yet) only strong onsets give beats, at least kRefractoryMs apart;
//     silence, hiss, a steady tone, a swell or a fade give none.
//
// Hits (the earlier rule) takes bass hits: the low band's energy (the mean
// magnitude of spectrum bins 1 to 8 of both channels, about 40 to 340 Hz at
// the host's 38 Hz per bin) is compared with its own running average (time
// constant one second). A frame starts a beat when that energy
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

  // The pulse tracker's grid and memory.
  static constexpr int kBands = 9;
  static constexpr int kKeptFrames = 4;         // band levels of the last frames
  static constexpr uint32_t kFluxReachMs = 20;  // compare with a frame at least this old
  static constexpr uint32_t kCellMs = 10;
  static constexpr int kCells = 512;  // onset grid kept: 5.12 s
  static_assert((kCells & (kCells - 1)) == 0, "the ring wraps by a mask");
  static constexpr int kShortestLag = 30;  // 200 beats a minute, in cells
  static constexpr int kLongestLag = 100;  // 60 beats a minute
  static constexpr int kLags = 4 * kLongestLag + 2;

  enum class BeatRule : int32_t { kPulse = 0, kHits = 1 };

  explicit MusicFollower(BeatRule rule = BeatRule::kPulse) : rule_(rule) { Reset(); }
  virtual ~MusicFollower() = default;

  void Reset();

  // One frame: `spectrum` and `waveform` each hold kChannels rows of 576
  // bytes as the host lays them out (spectrum: magnitudes, low frequencies
  // first; waveform: signed 8-bit samples stored as unsigned bytes).
  void Feed(const uint8_t* spectrum, const uint8_t* waveform, uint32_t nowMs);

  BeatRule Rule() const { return rule_; }
  // Loudness 0..1 after the last Feed.
  float Level() const { return level_; }
  // Whether the last Feed started a beat, and how strong it was: under the
  // pulse, the frame's onset strength over its running mean; under hits,
  // the low band's energy over its running average; 0 when no beat.
  bool Beat() const { return beat_; }
  bool StrongBeat() const { return beat_ && beatStrength_ >= kStrongBeatRatio; }
  float BeatStrength() const { return beatStrength_; }
  uint32_t BeatCount() const { return beatCount_; }
  // The low band's energy of the last frame and its running average.
  float LowEnergy() const { return energy_; }
  float AverageEnergy() const { return average_; }
  // The pulse's tempo in beats a minute while it holds one, else 0.
  float Tempo() const { return locked_ ? 60000.0f / periodMs_ : 0.0f; }
  // How steady the onsets repeat at the period found (their normalised
  // autocorrelation there, 0..1), and that period in milliseconds.
  float PulseConfidence() const { return confidence_; }
  float PeriodMs() const { return periodMs_; }
  // The last frame's onset strength (a sum of log ratios, 0 when nothing rose).
  float Onset() const { return onset_; }

 private:
  bool Rested(uint32_t nowMs) const;
  void FeedPulse(const uint8_t* spectrum, uint32_t dt, uint32_t nowMs);
  float Flux(const uint8_t* spectrum, uint32_t nowMs);
  void CloseCell();
  void ChooseTempo();
  float RefinePeriod(const float* r, int lag, float baseline) const;
  void FindPhase(uint32_t nowMs);
  float DueMs(uint32_t nowMs) const;
  void StartBeat(uint32_t nowMs, float strength);

  BeatRule rule_;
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

  // The pulse.
  float bandLog_[kKeptFrames][kBands];  // log band levels of the last frames
  uint32_t bandMs_[kKeptFrames];
  int keptFrames_;
  int newestFrame_;
  float onset_;
  float onsetMean_, onsetSquare_, onsetWeight_;  // running statistics
  float soundLog_;                               // the frame's whole level (log)
  float soundMean_, soundWeight_;                // its running mean
  float cells_[kCells];                          // rectified, normalised onsets
  uint32_t cell_;                                // the open cell's number
  float openCell_;                               // its value so far
  uint32_t cellsClosed_;
  float lagSum_[kLags];  // running products, scaled by lagScale_
  float lagScale_;
  float cellMean_;  // running mean of the closed cells
  float cellWeight_;
  int lag_;           // chosen period, in whole cells; 0 while none
  float periodMs_;    // the chosen period, refined
  float confidence_;  // normalised autocorrelation at the period
  bool locked_;
  uint32_t lastOnsetMs_;
  bool onsetSeen_;
  float beatOnset_;  // running mean of the onsets that gave beats
  bool gridStarted_;
  float spacingMs_;
  uint32_t pulseMs_;      // the predicted time of the last beat given on the pulse
  bool pulseHeld_;        // whether that beat's phase still holds
  int heldBeats_;         // beats given since the phase last changed
  uint32_t anchorMs_;     // a beat of the pulse, as the comb last placed it
  uint32_t choiceCells_;  // cells closed at the last choice of tempo and phase  // running mean of
                          // the frames' spacing, in whole cells
};

}  // namespace kelvara
