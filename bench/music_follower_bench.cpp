// The music follower's cost per frame, and a composed frame's CPU time with
// and without it (four animations, the set following the music or not).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/music_follower.h"
#include "common/platform.h"
#include "common/random.h"

namespace {

constexpr int kRow = kelvara::MusicFollower::kBins;

struct Audio {
  uint8_t spectrum[2 * kRow];
  uint8_t waveform[2 * kRow];
  Audio() {
    uint32_t noise = 7;
    for (int i = 0; i < 2 * kRow; ++i) {
      noise = noise * 1664525u + 1013904223u;
      spectrum[i] = static_cast<uint8_t>(noise >> 24);
      waveform[i] = static_cast<uint8_t>(noise >> 16);
    }
  }
};

void BM_FollowerFeed(benchmark::State& state) {
  Audio audio;
  kelvara::MusicFollower follower;
  uint32_t now = 0;
  for (auto _ : state) {
    // A kick every 20 frames, so the beat path runs too.
    audio.spectrum[3] = (now / 25) % 20 == 0 ? 250 : 20;
    follower.Feed(audio.spectrum, audio.waveform, now += 25);
    benchmark::DoNotOptimize(follower.Beat());
  }
}
BENCHMARK(BM_FollowerFeed);

uint32_t g_now = 1000;
uint32_t SteppingClock() {
  return g_now += 25;
}

// Arg 0: no [Music] settings; 1: every animation steps on beats and loudness
// pulls its speed, and strong beats change the main layer.
void BM_ComposeWithMusic(benchmark::State& state) {
  kelvara::SetClockForTesting(&SteppingClock);
  kelvara::SeedRandomWith(1);
  kelvara::AnimationSet set;
  for (int i = 0; i < 4; ++i) {
    auto* animation = new kelvara::Animation;
    for (int f = 0; f < 20; ++f) animation->frames->Append(kelvara::NewFrameCell());
    if (state.range(0)) {
      animation->music.beatStep = 1;
      animation->music.loudnessSpeed = 50;
    }
    set.animations->Append(animation);
  }
  Audio audio;
  set.SetAudio(audio.spectrum, audio.waveform);
  if (state.range(0)) {
    set.follower = new kelvara::MusicFollower;
    set.beatLayer = 1;
  }
  uint32_t n = 0;
  for (auto _ : state) {
    audio.spectrum[3] = ++n % 20 == 0 ? 250 : 20;
    kelvara::ComposedFrame frame = set.Compose();
    benchmark::DoNotOptimize(frame);
  }
  kelvara::SetClockForTesting(nullptr);
}
BENCHMARK(BM_ComposeWithMusic)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
