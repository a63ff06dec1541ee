// The music follower on generated spectra and waveforms: metronomes at
// several tempos, silence, steady noise, slow swells and sudden level
// changes, and the loudness level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/allocation_counter.h"
#include "anim/music_follower.h"

namespace kelvara {
namespace {

constexpr int kRow = MusicFollower::kBins;

// One frame of host data: both channels' spectrum and waveform rows.
struct AudioFrame {
  uint8_t spectrum[2 * kRow];
  uint8_t waveform[2 * kRow];
};

// A small deterministic generator for noise.
struct Noise {
  uint32_t state = 12345;
  float Next() {  // 0..1
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// Fills the spectrum with `low` in bins 1..8 (plus noise of up to `jitter`)
// and `rest` elsewhere; the waveform stays silent.
void FillSpectrum(AudioFrame* frame, float low, float jitter, float rest, Noise* noise) {
  std::memset(frame->waveform, 0, sizeof frame->waveform);
  for (int channel = 0; channel < 2; ++channel) {
    for (int bin = 0; bin < kRow; ++bin) {
      float value = bin >= 1 && bin <= 16 ? low : rest;
      value += jitter * noise->Next();
      if (value > 255.0f) value = 255.0f;
      frame->spectrum[channel * kRow + bin] = static_cast<uint8_t>(value);
    }
  }
}

// Frame times of a host rendering every 25 ms with a few milliseconds of
// jitter, as a real host's timer gives them.
std::vector<uint32_t> FrameTimes(uint32_t start, uint32_t lengthMs) {
  std::vector<uint32_t> times;
  Noise noise;
  for (uint32_t t = start; t < start + lengthMs; t += 25)
    times.push_back(t + static_cast<uint32_t>(noise.Next() * 4.0f));
  return times;
}

// The low-band magnitude of a kick drum struck at each of `kicks`: a sharp
// onset that dies away in about a tenth of a second.
float KickLevel(const std::vector<double>& kicks, double t) {
  float level = 0;
  for (double kick : kicks)
    if (t >= kick) level += static_cast<float>(220.0 * std::exp(-(t - kick) / 60.0));
  return level;
}

struct Detection {
  std::vector<uint32_t> beats;  // frame times of the detected beats
};

using Rule = MusicFollower::BeatRule;

template <typename LowLevel>
Detection Detect(const std::vector<uint32_t>& times, LowLevel low, float jitter, float rest,
                 Rule rule) {
  MusicFollower follower(rule);
  Noise noise;
  AudioFrame frame;
  Detection result;
  for (uint32_t t : times) {
    FillSpectrum(&frame, low(t), jitter, rest, &noise);
    follower.Feed(frame.spectrum, frame.waveform, t);
    if (follower.Beat()) result.beats.push_back(t);
  }
  EXPECT_EQ(follower.BeatCount(), result.beats.size());
  return result;
}

TEST(MusicFollowerBeats, FindsEveryBeatOfAMetronomeWithinOneFrameAndNothingElse) {
  const std::vector<uint32_t> times = FrameTimes(0, 30000);
  for (Rule rule : {Rule::kPulse, Rule::kHits}) {
    for (double bpm : {90.0, 120.0, 174.0}) {
      for (float background : {0.0f, 40.0f}) {
        SCOPED_TRACE(::testing::Message() << bpm << " BPM over a background of " << background
                                          << ", rule " << static_cast<int>(rule));
        std::vector<double> kicks;
        for (double t = 310.0; t < 29000.0; t += 60000.0 / bpm) kicks.push_back(t);
        Detection found = Detect(
            times, [&](uint32_t t) { return background + KickLevel(kicks, t); }, 20.0f, 10.0f,
            rule);
        ASSERT_EQ(found.beats.size(), kicks.size());
        for (size_t i = 0; i < kicks.size(); ++i) {
          // The first frame at or after the kick, or the one after it.
          EXPECT_GE(found.beats[i], kicks[i]) << "beat " << i;
          EXPECT_LE(found.beats[i], kicks[i] + 2 * 25 + 4) << "beat " << i;
        }
      }
    }
  }
}

// Hosts that call once per 576-sample audio block (every 13 ms at 44.1 kHz)
// see the same beats as the player at 25 ms; hosts that start each track
// with a burst of calls in the same millisecond, and leave half a second
// without calls between tracks, get no extra beats from the burst.
TEST(MusicFollowerBeats, EveryAudioBlockBurstsAndGapsGiveTheSameBeats) {
  std::vector<double> kicks;
  for (double t = 310.0; t < 29000.0; t += 500.0) kicks.push_back(t);
  auto low = [&](double t) { return KickLevel(kicks, t); };

  std::vector<uint32_t> blocks;
  for (uint32_t t = 0; t < 30000; t += 13) blocks.push_back(t);
  for (Rule rule : {Rule::kPulse, Rule::kHits}) {
    SCOPED_TRACE(::testing::Message() << "rule " << static_cast<int>(rule));
    Detection found = Detect(blocks, low, 20.0f, 10.0f, rule);
    ASSERT_EQ(found.beats.size(), kicks.size());
    for (size_t i = 0; i < kicks.size(); ++i) {
      EXPECT_GE(found.beats[i], kicks[i]) << "beat " << i;
      EXPECT_LE(found.beats[i], kicks[i] + 2 * 13) << "beat " << i;
    }
  }

  // Tracks of five seconds; each starts with 38 calls in one millisecond,
  // each call with the next block of audio, and ends in half a second of
  // nothing.
  MusicFollower follower;
  Noise noise;
  AudioFrame frame;
  std::vector<uint32_t> beats;
  uint32_t now = 0;
  for (int track = 0; track < 5; ++track) {
    double audio = now;
    for (int call = 0; call < 38; ++call, audio += 13.0) {
      FillSpectrum(&frame, low(audio), 20.0f, 10.0f, &noise);
      follower.Feed(frame.spectrum, frame.waveform, now);
      if (follower.Beat()) beats.push_back(now);
    }
    const uint32_t end = now + 5000;
    for (; now < end; now += 13) {
      FillSpectrum(&frame, low(now), 20.0f, 10.0f, &noise);
      follower.Feed(frame.spectrum, frame.waveform, now);
      if (follower.Beat()) beats.push_back(now);
      EXPECT_GE(follower.Level(), 0.0f);
      EXPECT_LE(follower.Level(), 1.0f);
    }
    now += 500;
  }
  ASSERT_GT(beats.size(), 40u) << "about two beats a second through five tracks";
  for (size_t i = 1; i < beats.size(); ++i)
    EXPECT_GE(beats[i] - beats[i - 1], MusicFollower::kRefractoryMs) << "beat " << i;
}

TEST(MusicFollowerBeats, SilenceNoiseAndSwellsGiveNone) {
  const std::vector<uint32_t> times = FrameTimes(1000, 60000);
  struct Case {
    const char* name;
    float (*low)(uint32_t);
    float jitter;
  } cases[] = {
      {"silence", [](uint32_t) { return 0.0f; }, 0.0f},
      {"hiss below the floor", [](uint32_t) { return 0.0f; }, 10.0f},
      {"steady loud noise", [](uint32_t) { return 60.0f; }, 60.0f},
      {"steady quiet noise", [](uint32_t) { return 5.0f; }, 25.0f},
      // A swell from nothing to loud and back over eight seconds.
      {"slow swell",
       [](uint32_t t) { return 110.0f - 110.0f * std::cos(2 * 3.14159265f * t / 8000.0f); }, 10.0f},
      // A crescendo over two seconds, then held.
      {"crescendo",
       [](uint32_t t) { return t < 3000   ? 0.0f
                               : t < 5000 ? (t - 3000) * 0.1f
                                          : 200.0f; }, 5.0f},
  };
  for (Rule rule : {Rule::kPulse, Rule::kHits}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", rule " << static_cast<int>(rule));
      EXPECT_EQ(Detect(times, c.low, c.jitter, 5.0f, rule).beats.size(), 0u);
    }
  }
}

TEST(MusicFollowerBeats, ASuddenLevelChangeGivesAtMostOneBeat) {
  const std::vector<uint32_t> times = FrameTimes(0, 20000);
  // Quiet noise, then at 5 s a jump to loud noise that stays; at 12 s back.
  for (Rule rule : {Rule::kPulse, Rule::kHits}) {
    SCOPED_TRACE(static_cast<int>(rule));
    Detection found = Detect(
        times, [](uint32_t t) { return t >= 5000 && t < 12000 ? 160.0f : 15.0f; }, 30.0f, 5.0f,
        rule);
    ASSERT_LE(found.beats.size(), 1u);
    if (!found.beats.empty()) {
      EXPECT_GE(found.beats[0], 5000u);
      EXPECT_LE(found.beats[0], 5000u + 25 + 4);
    }
  }
}

// The hits rule's own thresholds.
TEST(MusicFollowerBeats, OneKickIsOneBeatAndStrongBeatsStandOut) {
  MusicFollower follower(Rule::kHits);
  AudioFrame frame;
  Noise noise;
  // A kick whose energy lasts four frames, each louder than the one before
  // it: the refractory time keeps it one beat.
  const float levels[] = {30, 30, 30, 30, 80, 120, 170, 230, 60, 30, 30, 30};
  uint32_t t = 0;
  for (float level : levels) {
    FillSpectrum(&frame, level, 0.0f, 0.0f, &noise);
    follower.Feed(frame.spectrum, frame.waveform, t += 25);
    if (level == 80) {
      EXPECT_TRUE(follower.Beat());
      EXPECT_FLOAT_EQ(follower.BeatStrength(), 80.0f / 30.0f);
      EXPECT_TRUE(follower.StrongBeat());
    } else {
      EXPECT_FALSE(follower.Beat()) << level;
    }
  }
  // An onset split between two frames' audio: the first frame's rise is too
  // small to count, the second's is small against the first but large
  // against the frame before it. That is a beat.
  for (int i = 0; i < 100; ++i) {
    FillSpectrum(&frame, 30.0f, 0.0f, 0.0f, &noise);
    follower.Feed(frame.spectrum, frame.waveform, t += 25);
  }
  for (float level : {45.0f, 55.0f}) {
    FillSpectrum(&frame, level, 0.0f, 0.0f, &noise);
    follower.Feed(frame.spectrum, frame.waveform, t += 25);
    EXPECT_EQ(follower.Beat(), level == 55.0f) << level;
  }
  // A beat just above the threshold is not a strong one.
  for (int i = 0; i < 200; ++i) {
    FillSpectrum(&frame, 40.0f, 0.0f, 0.0f, &noise);
    follower.Feed(frame.spectrum, frame.waveform, t += 25);
  }
  FillSpectrum(&frame, 80.0f, 0.0f, 0.0f, &noise);
  follower.Feed(frame.spectrum, frame.waveform, t += 25);
  EXPECT_TRUE(follower.Beat());
  EXPECT_FALSE(follower.StrongBeat());
}

TEST(MusicFollowerBeats, AClockThatStandsStillOrStepsBackNeitherBreaksNorRepeatsBeats) {
  for (Rule rule : {Rule::kPulse, Rule::kHits}) {
    SCOPED_TRACE(static_cast<int>(rule));
    MusicFollower follower(rule);
    AudioFrame frame;
    Noise noise;
    FillSpectrum(&frame, 10.0f, 0.0f, 0.0f, &noise);
    follower.Feed(frame.spectrum, frame.waveform, 1000);
    FillSpectrum(&frame, 200.0f, 0.0f, 0.0f, &noise);
    follower.Feed(frame.spectrum, frame.waveform, 1025);
    EXPECT_TRUE(follower.Beat());
    // Same time, and then earlier: within the refractory time either way.
    FillSpectrum(&frame, 10.0f, 0.0f, 0.0f, &noise);
    follower.Feed(frame.spectrum, frame.waveform, 1025);
    FillSpectrum(&frame, 250.0f, 0.0f, 0.0f, &noise);
    follower.Feed(frame.spectrum, frame.waveform, 900);
    EXPECT_FALSE(follower.Beat());
    EXPECT_TRUE(std::isfinite(follower.AverageEnergy()));
    EXPECT_TRUE(std::isfinite(follower.Onset()));
  }
}

// Waveform of a sine at `amplitude` (0..127) on both channels.
void FillSine(AudioFrame* frame, double amplitude) {
  std::memset(frame->spectrum, 0, sizeof frame->spectrum);
  for (int i = 0; i < 2 * kRow; ++i) {
    const int sample = static_cast<int>(std::lround(amplitude * std::sin(i * 0.3)));
    frame->waveform[i] = static_cast<uint8_t>(static_cast<int8_t>(sample));
  }
}

TEST(MusicFollowerLevel, RisesAtOnceFallsSmoothlyAndIsClamped) {
  MusicFollower follower;
  AudioFrame frame;
  FillSine(&frame, 127.0);
  follower.Feed(frame.spectrum, frame.waveform, 0);
  EXPECT_NEAR(follower.Level(), 1.0f, 0.02f);
  FillSine(&frame, 63.5);
  follower.Feed(frame.spectrum, frame.waveform, 333);
  // One time constant: about halfway down from 1 to 0.5.
  EXPECT_NEAR(follower.Level(), 0.75f, 0.02f);
  for (uint32_t t = 358; t < 5000; t += 25) follower.Feed(frame.spectrum, frame.waveform, t);
  EXPECT_NEAR(follower.Level(), 0.5f, 0.02f);
  FillSine(&frame, 100.0);
  follower.Feed(frame.spectrum, frame.waveform, 5025);
  EXPECT_NEAR(follower.Level(), 100.0f / 127.0f, 0.02f);
  // A square wave at full scale is louder than a sine: clamped to 1.
  for (int i = 0; i < 2 * kRow; ++i) frame.waveform[i] = (i & 1) ? 0x7f : 0x81;
  follower.Feed(frame.spectrum, frame.waveform, 5050);
  EXPECT_EQ(follower.Level(), 1.0f);
  std::memset(frame.waveform, 0, sizeof frame.waveform);
  for (uint32_t t = 5075; t < 15000; t += 25) follower.Feed(frame.spectrum, frame.waveform, t);
  EXPECT_LT(follower.Level(), 0.001f);
}

TEST(MusicFollowerCost, FeedAllocatesNothingAndRepeatsItself) {
  for (Rule rule : {Rule::kPulse, Rule::kHits}) {
    SCOPED_TRACE(static_cast<int>(rule));
    AudioFrame frame;
    Noise noise;
    MusicFollower first(rule), second(rule);
    testing::AllocationWatch watch;
    for (uint32_t t = 0; t < 20000; t += 25) {
      FillSpectrum(&frame, (t / 25) % 20 == 10 ? 200.0f : 20.0f, 30.0f, 5.0f, &noise);
      for (int i = 0; i < 2 * kRow; ++i)
        frame.waveform[i] = static_cast<uint8_t>(noise.Next() * 255);
      first.Feed(frame.spectrum, frame.waveform, t);
      second.Feed(frame.spectrum, frame.waveform, t);
      ASSERT_EQ(first.Beat(), second.Beat());
      ASSERT_EQ(first.Level(), second.Level());
    }
    EXPECT_EQ(watch.count(), 0);
    EXPECT_EQ(first.BeatCount(), 20000u / 500u);
  }
}

}  // namespace
}  // namespace kelvara
