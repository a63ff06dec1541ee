// Cost of the per-frame playback step: every animation's three timers run once
// per rendered frame. 1,000 animations with a pinned seed are advanced by a
// steered clock, 25 ms per rendered frame as the host calls; the figure is
// nanoseconds per Animation::Update.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "anim/animation.h"
#include "common/platform.h"
#include "common/random.h"

namespace {

uint32_t g_now = 0;
uint32_t SteeredClock() {
  return g_now;
}

constexpr int kAnimations = 1000;

std::vector<std::unique_ptr<kelvara::Animation>> MakeAnimations(bool busy) {
  kelvara::SeedRandomWith(1);
  std::vector<std::unique_ptr<kelvara::Animation>> animations;
  for (int i = 0; i < kAnimations; ++i) {
    auto animation = std::make_unique<kelvara::Animation>();
    for (int f = 0; f < 24; ++f) animation->frames->Append(kelvara::NewFrameCell());
    if (busy) {
      // Every timer due on almost every frame, pauses and all directions.
      animation->SetSetting(kelvara::kFpsLow, 30.0f);
      animation->SetSetting(kelvara::kFpsNormal, 60.0f);
      animation->SetSetting(kelvara::kFpsHigh, 120.0f);
      animation->SetSetting(kelvara::kFpsChangeMin, 0.0f);
      animation->SetSetting(kelvara::kDirChangeMin, 0.0f);
      animation->SetSetting(kelvara::kFpsChangeMax, 0.05f);
      animation->SetSetting(kelvara::kDirChangeMax, 0.05f);
      animation->SetSetting(kelvara::kForwardChance, 40.0f);
      animation->SetSetting(kelvara::kBackwardChance, 40.0f);
      animation->SetSetting(kelvara::kReverseChance, 50.0f);
      animation->SetSetting(kelvara::kPauseChance, 5.0f);
      animation->SetSetting(kelvara::kPauseMaxTime, 0.02);  // seconds
    }
    animations.push_back(std::move(animation));
  }
  return animations;
}

void RunUpdates(benchmark::State& state, bool busy) {
  auto animations = MakeAnimations(busy);
  kelvara::SetClockForTesting(&SteeredClock);
  g_now = 1;
  for (auto _ : state) {
    g_now += 25;
    for (auto& animation : animations) animation->Update(g_now);
    benchmark::ClobberMemory();
  }
  kelvara::SetClockForTesting(nullptr);
  state.SetItemsProcessed(state.iterations() * kAnimations);
  state.counters["ns_per_update"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kAnimations,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // How many times the whole set of 1,000 could be updated within one 25 ms
  // rendered frame: the headroom ratio.
  state.counters["sets_per_25ms_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 0.025, benchmark::Counter::kIsRate);
}

// Default settings: 4 fps, so most updates only compare three timers.
void BM_UpdateDefaults(benchmark::State& state) {
  RunUpdates(state, false);
}
// Every timer due nearly every frame: the most random draws per update.
void BM_UpdateBusy(benchmark::State& state) {
  RunUpdates(state, true);
}

BENCHMARK(BM_UpdateDefaults);
BENCHMARK(BM_UpdateBusy);

}  // namespace

BENCHMARK_MAIN();
