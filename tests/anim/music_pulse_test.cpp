// The pulse rule's beat tracker on generated spectra: drum patterns at
// several tempos found on the beat, periods between the frames' spacing
// found to a fraction of a percent, a soft kick on the beat followed rather
// than a loud snare off it, nothing from silence, hiss or a steady tone nor
// after the music stops, the same beats whatever the host's scale, and
// frames at irregular times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "anim/music_follower.h"

namespace kelvara {
namespace {

constexpr int kRow = MusicFollower::kBins;

struct Noise {
  uint32_t state = 777;
  float Next() {  // 0..1
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// A drum pattern as the host's spectrum shows it: kicks in the bass bins,
// snares in the middle, hi-hats high, each a sharp onset dying away, over
// a noise floor. Levels are in bytes before `gain`; bytes stop at 255.
struct Pattern {
  double bpm = 120;
  double firstMs = 250;
  double kick = 120, snare = 0, hat = 40;  // peak bytes
  bool snareOffBeat = false;               // snares half a beat after each kick (else on 2 and 4)
  double floor = 6;
  double lengthMs = 20000;

  double Beat(int k) const { return firstMs + k * 60000.0 / bpm; }
  int Beats() const {
    int n = 0;
    while (Beat(n) < lengthMs) ++n;
    return n;
  }

  // Fills both channels for the moment `t`.
  void Fill(double t, float gain, Noise* noise, uint8_t* spectrum) const {
    const double period = 60000.0 / bpm;
    double kickLevel = 0, snareLevel = 0, hatLevel = 0;
    for (int k = 0; k < Beats(); ++k) {
      const double since = t - Beat(k);
      if (since >= 0 && since < 400) kickLevel += kick * std::exp(-since / 70.0);
      const double snareAt =
          snareOffBeat ? (k % 3 == 1 ? Beat(k) + period / 2 : -1e9) : (k % 2 ? Beat(k) : -1e9);
      const double sinceSnare = t - snareAt;
      if (sinceSnare >= 0 && sinceSnare < 400) snareLevel += snare * std::exp(-sinceSnare / 90.0);
      for (double h : {Beat(k), Beat(k) + period / 2}) {
        const double sinceHat = t - h;
        if (sinceHat >= 0 && sinceHat < 200) hatLevel += hat * std::exp(-sinceHat / 30.0);
      }
    }
    for (int channel = 0; channel < 2; ++channel) {
      for (int bin = 0; bin < kRow; ++bin) {
        double value = floor * (0.5 + noise->Next());
        if (bin >= 1 && bin <= 6) value += kickLevel;
        if (bin >= 10 && bin <= 60) value += snareLevel;
        if (bin >= 150 && bin <= 400) value += hatLevel;
        value *= gain;
        spectrum[channel * kRow + bin] =
            static_cast<uint8_t>(value > 255.0 ? 255 : static_cast<int>(value + 0.5));
      }
    }
  }
};

// Frame times: every 25 ms with a few milliseconds of jitter.
std::vector<uint32_t> SteadyFrames(double lengthMs) {
  std::vector<uint32_t> times;
  Noise noise;
  for (double t = 0; t < lengthMs; t += 25)
    times.push_back(static_cast<uint32_t>(t + 4 * noise.Next()));
  return times;
}

std::vector<uint32_t> Follow(const Pattern& pattern, const std::vector<uint32_t>& times,
                             float gain = 1.0f, MusicFollower* out = nullptr) {
  MusicFollower follower;
  Noise noise;
  uint8_t spectrum[2 * kRow];
  uint8_t waveform[2 * kRow] = {};
  std::vector<uint32_t> beats;
  for (uint32_t t : times) {
    pattern.Fill(t, gain, &noise, spectrum);
    follower.Feed(spectrum, waveform, t);
    if (follower.Beat()) beats.push_back(t);
  }
  if (out) *out = follower;
  return beats;
}

// The beats from `fromMs` on: how many lie within `tolerance` of a beat of
// the pattern, and how many do not.
struct Tally {
  int on = 0, off = 0, grid = 0;
};
Tally Score(const Pattern& pattern, const std::vector<uint32_t>& beats, double fromMs,
            double tolerance) {
  Tally tally;
  for (int k = 0; k < pattern.Beats(); ++k)
    if (pattern.Beat(k) >= fromMs && pattern.Beat(k) < pattern.lengthMs - 100) ++tally.grid;
  for (uint32_t b : beats) {
    if (b < fromMs - tolerance) continue;
    bool near = false;
    for (int k = 0; k < pattern.Beats(); ++k)
      near = near || std::fabs(b - pattern.Beat(k)) <= tolerance;
    (near ? tally.on : tally.off)++;
  }
  return tally;
}

TEST(MusicPulse, FindsASteadyPulseAtSeveralTemposOnTheBeat) {
  for (double bpm : {90.0, 120.0, 150.0, 174.0}) {
    SCOPED_TRACE(::testing::Message() << bpm << " BPM");
    Pattern pattern;
    pattern.bpm = bpm;
    pattern.snare = 90;
    MusicFollower follower;
    const std::vector<uint32_t> beats =
        Follow(pattern, SteadyFrames(pattern.lengthMs), 1.0f, &follower);
    EXPECT_NEAR(follower.Tempo(), bpm, bpm * 0.03);
    // Within a frame and a half of the kick.
    const Tally tally = Score(pattern, beats, 5000, 40);
    EXPECT_GE(tally.on, tally.grid - 1);
    EXPECT_EQ(tally.off, 0);
  }
}

TEST(MusicPulse, FindsAPeriodBetweenTheFramesSpacingWithoutDrift) {
  // Frames come every 25 ms, so the onset grid's autocorrelation peaks on
  // whole multiples of 25 ms; these periods (368, 351, 619 and 451 ms) lie
  // between them. A period a few milliseconds off would slide the beats off
  // the kicks within a few seconds, to be pulled back with a jump.
  for (double bpm : {163.0, 171.0, 97.0, 133.0}) {
    SCOPED_TRACE(::testing::Message() << bpm << " BPM");
    Pattern pattern;
    pattern.bpm = bpm;
    pattern.snare = 90;
    pattern.lengthMs = 30000;
    MusicFollower follower;
    const std::vector<uint32_t> beats =
        Follow(pattern, SteadyFrames(pattern.lengthMs), 1.0f, &follower);
    EXPECT_NEAR(follower.Tempo(), bpm, bpm * 0.005);
    const Tally tally = Score(pattern, beats, 15000, 30);
    EXPECT_GE(tally.on, tally.grid - 1);
    EXPECT_EQ(tally.off, 0);
  }
}

TEST(MusicPulse, GivesNoBeatAfterTheMusicStops) {
  // Busy music (hi-hats four to the beat keep the pulse alive between the
  // kicks) that stops dead shortly before or after a beat was due: the
  // beat the pulse predicts falls in the silence and must not be given.
  for (float gain : {1.0f, 0.1f}) {
    for (double before : {-100.0, 0.0, 20.0, 60.0, 120.0}) {
      SCOPED_TRACE(::testing::Message()
                   << "gain " << gain << ", stopped " << before << " ms before a beat");
      Pattern pattern;
      pattern.bpm = 90;
      pattern.snare = 90;
      pattern.hat = 120;
      pattern.lengthMs = 16000;
      Pattern hats = pattern;  // the hi-hats between: twice the tempo, nothing else
      hats.bpm = 2 * pattern.bpm;
      hats.kick = hats.snare = hats.floor = 0;
      const double stopMs = pattern.Beat(17) - before;
      MusicFollower follower;
      Noise noise;
      uint8_t spectrum[2 * kRow], more[2 * kRow];
      uint8_t waveform[2 * kRow] = {};
      int beatsBefore = 0;
      for (uint32_t t : SteadyFrames(pattern.lengthMs)) {
        std::memset(spectrum, 0, sizeof spectrum);
        if (t < stopMs) {
          pattern.Fill(t, gain, &noise, spectrum);
          hats.Fill(t, gain, &noise, more);
          for (int i = 0; i < 2 * kRow; ++i)
            spectrum[i] = static_cast<uint8_t>(std::min(255, spectrum[i] + more[i]));
        }
        follower.Feed(spectrum, waveform, t);
        if (!follower.Beat()) continue;
        ASSERT_LT(t, stopMs) << "a beat in the silence";
        beatsBefore += t >= 5000;
      }
      // It did follow the music while it played.
      EXPECT_GE(beatsBefore, 7);
    }
  }
}

TEST(MusicPulse, FollowsASoftKickOnTheBeatRatherThanALoudSnareOffIt) {
  Pattern pattern;
  pattern.bpm = 110;
  pattern.kick = 40;
  pattern.snare = 200;
  pattern.snareOffBeat = true;
  pattern.hat = 10;
  pattern.lengthMs = 30000;
  const std::vector<uint32_t> beats = Follow(pattern, SteadyFrames(pattern.lengthMs));
  // Once the pulse holds, the beats are the kicks', not the snares'.
  const Tally tally = Score(pattern, beats, 10000, 40);
  EXPECT_GE(tally.on, tally.grid * 9 / 10);
  EXPECT_LE(tally.off, 1);
}

TEST(MusicPulse, SilenceHissAndASteadyToneGiveNoBeat) {
  const std::vector<uint32_t> times = SteadyFrames(30000);
  struct Case {
    const char* name;
    float floor;  // noise, bytes
    float tone;   // a steady peak in bin 20
  } cases[] = {{"silence", 0, 0},
               {"faint hiss", 2, 0},
               {"loud hiss", 120, 0},
               {"tone", 0, 200},
               {"tone over hiss", 20, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MusicFollower follower;
    Noise noise;
    uint8_t spectrum[2 * kRow];
    uint8_t waveform[2 * kRow] = {};
    for (uint32_t t : times) {
      for (int i = 0; i < 2 * kRow; ++i) {
        float value = c.floor * noise.Next() + (i % kRow == 20 ? c.tone : 0.0f);
        spectrum[i] = static_cast<uint8_t>(value > 255 ? 255 : value);
      }
      follower.Feed(spectrum, waveform, t);
      ASSERT_FALSE(follower.Beat()) << "at " << t << " ms";
    }
    EXPECT_EQ(follower.Tempo(), 0.0f);
  }
}

TEST(MusicPulse, GivesTheSameBeatsWhateverTheHostsScale) {
  // The host's bytes are the square root of the amplitude: amplitude
  // x 1/16 and x 16 are bytes x 0.25 and x 4 (here over a quiet pattern, so
  // that x 4 stays within the bytes). Further down the bytes run out: a
  // kick of a byte or two is no longer a shape to follow.
  Pattern pattern;
  pattern.kick = 55;
  pattern.snare = 40;
  pattern.hat = 20;
  pattern.floor = 4;
  const std::vector<uint32_t> times = SteadyFrames(pattern.lengthMs);
  const std::vector<uint32_t> plain = Follow(pattern, times, 1.0f);
  ASSERT_GT(plain.size(), 30u);
  for (float gain : {0.25f, 4.0f}) {
    SCOPED_TRACE(gain);
    const std::vector<uint32_t> scaled = Follow(pattern, times, gain);
    const Tally tally = Score(pattern, scaled, 5000, 30);
    EXPECT_GE(tally.on, tally.grid - 1);
    EXPECT_EQ(tally.off, 0);
    // Beat for beat, within a frame of the unscaled ones.
    int same = 0;
    for (uint32_t b : scaled)
      for (uint32_t p : plain) same += std::abs(static_cast<int>(b) - static_cast<int>(p)) <= 30;
    EXPECT_GE(same, static_cast<int>(plain.size()) - 3);
  }
}

TEST(MusicPulse, KeepsThePulseThroughIrregularFrames) {
  Pattern pattern;
  pattern.bpm = 125;
  pattern.snare = 90;
  pattern.lengthMs = 30000;
  // 13 ms frames, with bursts of frames 1 ms apart and half-second gaps.
  std::vector<uint32_t> times;
  Noise noise;
  int gaps = 0;
  for (double t = 0; t < pattern.lengthMs;) {
    times.push_back(static_cast<uint32_t>(t));
    const float roll = noise.Next();
    gaps += roll < 0.003f;
    t += roll < 0.003f ? 500 : roll < 0.04f ? 1 : 13;
  }
  const std::vector<uint32_t> beats = Follow(pattern, times);
  // Each beat on a kick, or on the first frame after a gap that hid one.
  const Tally tally = Score(pattern, beats, 5000, 30);
  int late = 0;
  for (uint32_t b : beats) {
    if (b < 5000) continue;
    bool nearKick = false;
    for (int k = 0; k < pattern.Beats(); ++k)
      nearKick = nearKick || std::fabs(b - pattern.Beat(k)) <= 30;
    if (!nearKick) {
      // The frame before this one must have been a gap's beginning.
      const auto at = std::find(times.begin(), times.end(), b);
      ASSERT_NE(at, times.begin());
      EXPECT_GE(b - *(at - 1), 400u) << "a beat off the pulse at " << b;
      ++late;
    }
  }
  // A gap may hide a beat that no frame could show.
  EXPECT_GE(tally.on + late, tally.grid - gaps);
  // No beat doubled: beats at least half a period apart.
  for (size_t i = 1; i < beats.size(); ++i) {
    if (beats[i] >= 5000) {
      EXPECT_GE(beats[i] - beats[i - 1], 240u) << beats[i];
    }
  }
}

}  // namespace
}  // namespace kelvara
