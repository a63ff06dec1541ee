// CPU time of one composed frame without GL: the clock reading, every
// animation's update, the main-layer choice and the alphas, for 4 and for 100
// animations. The GL draws are measured under Wine by kelvara_scene_bench.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "common/platform.h"
#include "common/random.h"

namespace {

// A clock that moves one host render interval (25 ms) per reading, so the
// timers fire as often as they would in a running visualisation.
uint32_t g_now = 1000;
uint32_t SteppingClock() {
  return g_now += 25;
}

void BM_Compose(benchmark::State& state) {
  kelvara::SetClockForTesting(&SteppingClock);
  kelvara::SeedRandomWith(1);
  kelvara::AnimationSet set;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* animation = new kelvara::Animation;
    for (int f = 0; f < 20; ++f) animation->frames->Append(kelvara::NewFrameCell());
    set.animations->Append(animation);
  }
  for (auto _ : state) {
    kelvara::ComposedFrame frame = set.Compose();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["per_animation_ns"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  kelvara::SetClockForTesting(nullptr);
}
BENCHMARK(BM_Compose)->Arg(4)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
