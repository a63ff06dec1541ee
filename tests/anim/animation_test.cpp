#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "anim/animation.h"
#include "anim/animation_settings.h"
#include "common/random.h"
#include "common/seed_for_draw.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::SeedForDraw;
using testing::SteeredClock;
using testing::TempFolder;

constexpr uint32_t kNever = UINT32_MAX;  // no clock value is above it

void AddFrames(Animation& animation, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) animation.frames->Append(NewFrameCell());
}

std::string MissingIni(const TempFolder& folder) {
  return (std::filesystem::path(folder.path()) / "missing.ini").string();
}

// Stops the speed and direction timers so a test drives the frame timer alone.
void FreezeChoices(Animation& animation) {
  animation.nextFpsChange = kNever;
  animation.nextDirChange = kNever;
}

double Draw(int r, float a, float b) {
  return r * (32769.0 / 1073741824.0) * (static_cast<double>(b) - a) + a;
}

// ---------------------------------------------------------------------------
// Construction, tint

TEST(AnimationObject, StartsEmptyWithTimersAtZeroAndATintDrawnInOrder) {
  SeedRandomWith(1);  // draws 41, 18467, 6334, 26500
  Animation animation;
  ASSERT_NE(animation.frames, nullptr);
  EXPECT_EQ(animation.FrameCount(), 0u);
  EXPECT_EQ(animation.frames->Capacity(), 16u);
  EXPECT_EQ(animation.frame, 0);
  EXPECT_EQ(animation.pauseEnd, 0u);
  EXPECT_EQ(animation.pauseMinMs, 0);
  EXPECT_EQ(animation.pauseMaxMs, 0);
  EXPECT_EQ(animation.nextFpsChange, 0u);
  EXPECT_EQ(animation.nextDirChange, 0u);
  EXPECT_EQ(animation.nextFrameTime, 0u);
  EXPECT_EQ(animation.tint[0], static_cast<float>(Draw(41, 0.5f, 1.0f)));
  EXPECT_EQ(animation.tint[1], static_cast<float>(Draw(18467, 0.5f, 1.0f)));
  EXPECT_EQ(animation.tint[2], static_cast<float>(Draw(6334, 0.15f, 0.5f)));
  EXPECT_EQ(animation.tint[3], static_cast<float>(Draw(26500, 0.4f, 0.7f)));
}

TEST(AnimationObject, TintStaysInItsRangesAndSetAlphaReplacesOnlyAlpha) {
  Animation animation;
  for (int r = 0; r < 32768; r += 7) {
    SeedRandomWith(SeedForDraw(r));
    animation.Tint();
    ASSERT_GE(animation.tint[0], 0.5f);
    ASSERT_LE(animation.tint[0], 1.0f);
    ASSERT_GE(animation.tint[1], 0.5f);
    ASSERT_LE(animation.tint[1], 1.0f);
    ASSERT_GE(animation.tint[2], 0.15f);
    ASSERT_LE(animation.tint[2], 0.5f);
    ASSERT_GE(animation.tint[3], 0.4f);
    ASSERT_LE(animation.tint[3], 0.7f);
  }
  const float red = animation.tint[0];
  animation.SetAlpha(0.95f);
  EXPECT_EQ(animation.tint[3], 0.95f);
  EXPECT_EQ(animation.tint[0], red);
}

TEST(AnimationObject, DestroysItsFrameCellsThroughTheBasePointer) {
  // The leak checker of the sanitizer build sees any cell left behind.
  Animation* animation = new Animation;
  AddFrames(*animation, 40);
  EXPECT_EQ(animation->FrameCount(), 40u);
  EXPECT_EQ(animation->frames->Capacity(), 48u);
  AnimationList list;
  list.Append(animation);
}

// ---------------------------------------------------------------------------
// Settings file

void ExpectDefaults(const Animation& a) {
  EXPECT_EQ(a.fpsLow, 2.0f);
  EXPECT_EQ(a.fpsNormal, 4.0f);
  EXPECT_EQ(a.fpsHigh, 8.0f);
  EXPECT_EQ(a.fpsChangeMin, 8.0f);
  EXPECT_EQ(a.fpsChangeMax, 20.0f);
  EXPECT_EQ(a.forwardChance, 90.0f);
  EXPECT_EQ(a.backwardChance, 10.0f);
  EXPECT_EQ(a.randomChance, 0.0f);
  EXPECT_EQ(a.dirChangeMin, 5.0f);
  EXPECT_EQ(a.dirChangeMax, 5.0f);
  EXPECT_EQ(a.loopChance, 100.0f);
  EXPECT_EQ(a.reverseChance, 0.0f);
  EXPECT_EQ(a.pauseMinMs, 0);
  EXPECT_EQ(a.pauseMaxMs, 0);
  EXPECT_EQ(a.pauseChance, 0.0f);
  EXPECT_EQ(a.fps, 4.0f);
  EXPECT_EQ(a.direction, Forward);
}

TEST(AnimationSettings, MissingFileGivesEveryDefault) {
  TempFolder folder;
  Animation animation;
  animation.fps = 99.0f;
  animation.direction = Random;
  animation.LoadSettings(MissingIni(folder).c_str());
  ExpectDefaults(animation);
}

TEST(AnimationSettings, MissingSectionsAndKeysGiveDefaults) {
  TempFolder folder;
  std::string ini = folder.Write("other.ini", "[Other]\nLow=1\n[FPS]\nUnrelated=3\n");
  Animation animation;
  animation.LoadSettings(ini.c_str());
  ExpectDefaults(animation);
}

TEST(AnimationSettings, EveryKeyLandsInItsOwnField) {
  TempFolder folder;
  std::string ini = folder.Write("all.ini",
                                 "[FPS]\nLow=1\nNormal=3\nHigh=6\nChangeMinTime=11\n"
                                 "ChangeMaxTime=12\n"
                                 "[Animate]\nForwardChance=21\nBackwardChance=22\n"
                                 "RandomChance=23\nChangeMinTime=24\nChangeMaxTime=25\n"
                                 "LoopChance=26\nReverseChance=27\nPauseMinTime=28\n"
                                 "PauseMaxTime=29\nPauseChance=30\n");
  Animation a;
  a.LoadSettings(ini.c_str());
  EXPECT_EQ(a.fpsLow, 1.0f);
  EXPECT_EQ(a.fpsNormal, 3.0f);
  EXPECT_EQ(a.fpsHigh, 6.0f);
  EXPECT_EQ(a.fpsChangeMin, 11.0f);
  EXPECT_EQ(a.fpsChangeMax, 12.0f);
  EXPECT_EQ(a.forwardChance, 21.0f);
  EXPECT_EQ(a.backwardChance, 22.0f);
  EXPECT_EQ(a.randomChance, 23.0f);
  EXPECT_EQ(a.dirChangeMin, 24.0f);
  EXPECT_EQ(a.dirChangeMax, 25.0f);
  EXPECT_EQ(a.loopChance, 26.0f);
  EXPECT_EQ(a.reverseChance, 27.0f);
  EXPECT_EQ(a.pauseMinMs, 28000);
  EXPECT_EQ(a.pauseMaxMs, 29000);
  EXPECT_EQ(a.pauseChance, 30.0f);
  EXPECT_EQ(a.fps, 3.0f);  // starts at the normal speed
}

TEST(AnimationSettings, TextEmptyAndFractionalValues) {
  TempFolder folder;
  std::string ini = folder.Write("edge.ini",
                                 "[FPS]\nLow=abc\nNormal=\nHigh=12.5fps\n"
                                 "[Animate]\nPauseMinTime=1.5\nPauseMaxTime=0.0005\n"
                                 "ForwardChance=  70\n");
  Animation a;
  a.LoadSettings(ini.c_str());
  EXPECT_EQ(a.fpsLow, 0.0f);     // not a number
  EXPECT_EQ(a.fpsNormal, 4.0f);  // empty: the default
  EXPECT_EQ(a.fps, 4.0f);
  EXPECT_EQ(a.fpsHigh, 12.5f);  // atof stops at the first non-number character
  EXPECT_EQ(a.pauseMinMs, 1500);
  EXPECT_EQ(a.pauseMaxMs, 0);  // 0.5 ms truncates to 0
  EXPECT_EQ(a.forwardChance, 70.0f);
}

TEST(AnimationSettings, PauseTimesTruncateTowardZeroAndSaturate) {
  TempFolder folder;
  Animation a;
  struct Case {
    const char* text;
    int32_t ms;
  } cases[] = {{"4.35", 4350},       {"-2", -2000},
               {"-0.0009", 0},       {"2147483.647", INT32_MAX},
               {"1e300", INT32_MAX}, {"-1e300", INT32_MIN}};
  for (const Case& c : cases) {
    std::string ini = folder.Write("pause.ini", std::string("[Animate]\nPauseMinTime=") + c.text +
                                                    "\nPauseMaxTime=" + c.text + "\n");
    a.LoadSettings(ini.c_str());
    EXPECT_EQ(a.pauseMinMs, c.ms) << c.text;
    EXPECT_EQ(a.pauseMaxMs, c.ms) << c.text;
  }
}

// ---------------------------------------------------------------------------
// Playback

// Runs an animation without an INI file at 25 ms per update and checks what
// the defaults promise at every update.
TEST(AnimationPlayback, DefaultsPlayAtFourFpsWrapAndNeverPause) {
  TempFolder folder;
  SteeredClock clock(123);
  for (uint32_t seed : {1u, 2u, 77u, 4096u}) {
    SeedRandomWith(seed);
    Animation a;
    AddFrames(a, 6);
    a.LoadSettings(MissingIni(folder).c_str());
    int speedChanges = 0, wraps = 0, steps = 0;
    for (uint32_t now = 1; now < 10 * 60 * 1000; now += 25) {
      const uint32_t fpsChangeBefore = a.nextFpsChange, dirChangeBefore = a.nextDirChange;
      const uint32_t frameTimeBefore = a.nextFrameTime;
      const int32_t frameBefore = a.frame;
      const PlaybackDirection directionBefore = a.direction;
      a.Update(now);
      if (a.nextFpsChange != fpsChangeBefore) {
        ++speedChanges;
        ASSERT_GT(now, fpsChangeBefore);
        ASSERT_GE(a.nextFpsChange - now, 8000u);
        ASSERT_LT(a.nextFpsChange - now, 20000u);
      } else {
        ASSERT_LE(now, fpsChangeBefore);
      }
      if (a.nextDirChange != dirChangeBefore) {
        ASSERT_GT(now, dirChangeBefore);
        ASSERT_EQ(a.nextDirChange - now, 5000u);
      } else {
        ASSERT_LE(now, dirChangeBefore);
      }
      ASSERT_EQ(a.pauseEnd, 0u);
      ASSERT_TRUE(a.fps == 2.0f || a.fps == 4.0f || a.fps == 8.0f) << a.fps;
      if (a.nextFrameTime == frameTimeBefore) {
        ASSERT_EQ(a.frame, frameBefore);
        continue;
      }
      ++steps;
      ASSERT_GT(now, frameTimeBefore);
      ASSERT_EQ(a.nextFrameTime - now, static_cast<uint32_t>(1000.0 / a.fps));
      // Only the direction timer changes the direction: an end never turns.
      if (a.nextDirChange == dirChangeBefore) {
        ASSERT_EQ(a.direction, directionBefore);
      }
      if (a.direction == Forward) {
        ASSERT_EQ(a.frame, frameBefore == 5 ? 0 : frameBefore + 1);
        wraps += frameBefore == 5;
      } else if (a.direction == Backward) {
        ASSERT_EQ(a.frame, frameBefore == 0 ? 5 : frameBefore - 1);
        wraps += frameBefore == 0;
      } else {
        ASSERT_GE(a.frame, 0);
        ASSERT_LE(a.frame, 5);
      }
    }
    EXPECT_GE(speedChanges, 600 / 20);
    EXPECT_GT(wraps, 10);
    EXPECT_GT(steps, 1000);
  }
  EXPECT_EQ(clock.reads(), 0);  // no pause, so the clock was never read
}

TEST(AnimationPlayback, FirstUpdateChangesSpeedChoosesDirectionAndSteps) {
  TempFolder folder;
  SeedRandomWith(5);
  Animation a;
  AddFrames(a, 3);
  a.LoadSettings(MissingIni(folder).c_str());
  a.Update(1000);
  EXPECT_GE(a.nextFpsChange, 1000u + 8000u);
  EXPECT_EQ(a.nextDirChange, 1000u + 5000u);
  EXPECT_EQ(a.nextFrameTime, 1000u + static_cast<uint32_t>(1000.0 / a.fps));
}

TEST(AnimationPlayback, AnUpdateExactlyOnTheFrameTimeWaits) {
  Animation a;
  AddFrames(a, 3);
  FreezeChoices(a);
  a.Update(1000);
  EXPECT_EQ(a.frame, 1);
  EXPECT_EQ(a.nextFrameTime, 1250u);
  a.Update(1250);
  EXPECT_EQ(a.frame, 1);
  a.Update(1251);
  EXPECT_EQ(a.frame, 2);
  EXPECT_EQ(a.nextFrameTime, 1501u);
}

TEST(AnimationPlayback, BothEndWeightsZeroTurnAtEveryEndWithOneStillStep) {
  Animation a;
  AddFrames(a, 3);
  FreezeChoices(a);
  a.loopChance = 0.0f;
  a.reverseChance = 0.0f;
  a.fps = 1000.0f;  // a step every other millisecond: the timer waits on equality
  std::vector<int> frames;
  std::vector<PlaybackDirection> directions;
  for (uint32_t now = 1; now <= 20; now += 2) {
    a.Update(now);
    frames.push_back(a.frame);
    directions.push_back(a.direction);
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 1, 0, 0, 1, 2, 2, 1}));
  EXPECT_EQ(directions,
            (std::vector<PlaybackDirection>{Forward, Forward, Backward, Backward, Backward, Forward,
                                            Forward, Forward, Backward, Backward}));
}

TEST(AnimationPlayback, BackwardWrapsToTheLastFrame) {
  Animation a;
  AddFrames(a, 4);
  FreezeChoices(a);
  a.direction = Backward;
  a.fps = 1000.0f;
  std::vector<int> frames;
  for (uint32_t now = 1; now <= 12; now += 2) {
    a.Update(now);
    frames.push_back(a.frame);
  }
  EXPECT_EQ(frames, (std::vector<int>{3, 2, 1, 0, 3, 2}));
  EXPECT_EQ(a.direction, Backward);
}

TEST(AnimationPlayback, OneFrameAnimationStaysOnFrameZero) {
  Animation a;
  AddFrames(a, 1);
  FreezeChoices(a);
  a.fps = 1000.0f;
  uint32_t now = 0;
  for (PlaybackDirection d : {Forward, Backward, Random}) {
    a.direction = d;
    for (int i = 0; i < 5; ++i) {
      a.Update(now += 2);
      ASSERT_EQ(a.frame, 0);
      ASSERT_EQ(a.direction, d);  // the default weights always wrap
    }
  }
  // Turning instead of wrapping: the only frame is both ends, so each step
  // turns around.
  a.loopChance = 0.0f;
  a.reverseChance = 1.0f;
  a.direction = Forward;
  std::vector<PlaybackDirection> directions;
  for (int i = 0; i < 4; ++i) {
    a.Update(now += 2);
    ASSERT_EQ(a.frame, 0);
    directions.push_back(a.direction);
  }
  EXPECT_EQ(directions, (std::vector<PlaybackDirection>{Backward, Forward, Backward, Forward}));
}

TEST(AnimationPlayback, NoFramesMeansNoStep) {
  Animation a;
  FreezeChoices(a);
  a.fps = 1000.0f;
  uint32_t now = 0;
  for (PlaybackDirection d : {Forward, Backward, Random}) {
    a.direction = d;
    a.Update(now += 2);
    EXPECT_EQ(a.frame, 0);
  }
}

// The direction roll, for every one of the 32768 draws: only the direction
// timer is due, so the first draw is the roll.
void CountDirections(float forward, float backward, int counts[3]) {
  Animation a;
  AddFrames(a, 3);
  a.forwardChance = forward;
  a.backwardChance = backward;
  for (int r = 0; r < 32768; ++r) {
    a.nextFpsChange = kNever;
    a.nextFrameTime = kNever;
    a.nextDirChange = 0;
    SeedRandomWith(SeedForDraw(r));
    a.Update(1);
    ++counts[a.direction];
  }
}

TEST(AnimationPlayback, DirectionRollsWithTheDefaultWeights) {
  int counts[3] = {};
  CountDirections(90.0f, 10.0f, counts);
  EXPECT_EQ(counts[Forward], 44 * 325 + 46 * 324);  // rolls 0..89
  EXPECT_EQ(counts[Backward], 10 * 324);            // rolls 90..99
  EXPECT_EQ(counts[Random], 324);                   // roll 100
}

TEST(AnimationPlayback, RandomIsStillChosenWhenForwardIsOneHundred) {
  int counts[3] = {};
  CountDirections(100.0f, 0.0f, counts);
  EXPECT_EQ(counts[Backward], 0);
  EXPECT_EQ(counts[Random], 324);
}

TEST(AnimationPlayback, SpeedIsNormalFor80RollsIn101) {
  int normal = 0, low = 0, high = 0;
  Animation a;
  AddFrames(a, 3);
  a.fpsLow = 2.0f;
  a.fpsNormal = 4.0f;
  a.fpsHigh = 8.0f;
  for (int r = 0; r < 32768; ++r) {
    a.nextFpsChange = 0;
    a.nextDirChange = kNever;
    a.nextFrameTime = kNever;
    SeedRandomWith(SeedForDraw(r));
    a.Update(1);
    normal += a.fps == 4.0f;
    low += a.fps == 2.0f;
    high += a.fps == 8.0f;
  }
  EXPECT_EQ(normal, 44 * 325 + 36 * 324);  // rolls 0..79
  EXPECT_EQ(low + high, 32768 - normal);
  // The second roll splits the rest about evenly (50 of 101 values give Low).
  EXPECT_GT(low, 6804 * 40 / 101);
  EXPECT_GT(high, 6804 * 40 / 101);
}

TEST(AnimationPlayback, PauseChance100PausesAtEverySpeedChangeFromAFreshClockReading) {
  SteeredClock clock(5000);
  Animation a;
  AddFrames(a, 3);
  a.pauseChance = 100.0f;
  a.pauseMinMs = 1000;
  a.pauseMaxMs = 1000;
  for (int r = 0; r < 32768; ++r) {
    a.nextFpsChange = 0;
    a.nextDirChange = kNever;
    a.pauseEnd = 0;
    SeedRandomWith(SeedForDraw(r));
    a.Update(4000);  // the set's reading; the pause takes its own
    ASSERT_EQ(a.pauseEnd, 6000u) << r;
  }
  EXPECT_EQ(clock.reads(), 32768);
}

TEST(AnimationPlayback, PauseHoldsSteppingAndTheFirstUpdateAfterStepsAtOnce) {
  SteeredClock clock(1000);
  Animation a;
  AddFrames(a, 4);
  a.nextDirChange = kNever;
  a.fpsLow = a.fpsNormal = a.fpsHigh = 4.0f;
  a.fpsChangeMin = a.fpsChangeMax = 100.0f;
  a.pauseChance = 100.0f;
  a.pauseMinMs = a.pauseMaxMs = 1000;
  a.Update(1000);
  EXPECT_EQ(a.pauseEnd, 2000u);
  EXPECT_EQ(a.frame, 0);
  for (uint32_t now = 1100; now <= 2000; now += 100) {
    clock.Set(now);
    a.Update(now);
    ASSERT_EQ(a.frame, 0);
    ASSERT_EQ(a.nextFrameTime, 0u);  // falls behind while paused
  }
  a.Update(2001);
  EXPECT_EQ(a.frame, 1);
  EXPECT_EQ(a.nextFrameTime, 2251u);
  EXPECT_EQ(clock.reads(), 1);  // the speed timer is not due again yet
}

TEST(AnimationPlayback, PauseBoundsOneMillisecondApartTheWrongWayGiveTheMinimum) {
  TempFolder folder;
  std::string ini =
      folder.Write("p.ini", "[Animate]\nPauseMinTime=1\nPauseMaxTime=0.999\nPauseChance=100\n");
  SteeredClock clock(300);
  Animation a;
  AddFrames(a, 2);
  a.LoadSettings(ini.c_str());
  ASSERT_EQ(a.pauseMaxMs, a.pauseMinMs - 1);
  for (int r = 0; r < 32768; r += 13) {
    a.nextFpsChange = 0;
    SeedRandomWith(SeedForDraw(r));
    a.Update(300);
    ASSERT_EQ(a.pauseEnd, 1300u) << r;
  }
}

TEST(AnimationPlayback, PauseBoundsFurtherApartTheWrongWayFoldAboveTheMinimum) {
  SteeredClock clock(0);
  Animation a;
  AddFrames(a, 2);
  a.pauseChance = 100.0f;
  a.pauseMinMs = 2000;
  a.pauseMaxMs = 1000;
  uint32_t lowest = kNever, highest = 0;
  for (int r = 0; r < 32768; ++r) {
    a.nextFpsChange = 0;
    SeedRandomWith(SeedForDraw(r));
    a.Update(1);
    lowest = std::min(lowest, a.pauseEnd);
    highest = std::max(highest, a.pauseEnd);
  }
  EXPECT_EQ(lowest, 2000u);
  EXPECT_EQ(highest, 2998u);
}

TEST(AnimationPlayback, NoSpeedHoldsTheFrameStill) {
  for (float speed : {0.0f, -4.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Animation a;
    AddFrames(a, 5);
    a.fpsLow = a.fpsNormal = a.fpsHigh = a.fps = speed;
    for (uint32_t now = 1; now < 60000; now += 25) a.Update(now);
    EXPECT_EQ(a.frame, 0) << speed;
    EXPECT_EQ(a.nextFrameTime, 0u) << speed;
    // Once there is a speed again the lagging frame timer steps at once.
    FreezeChoices(a);
    a.direction = Forward;
    a.fps = 4.0f;
    a.Update(60000);
    EXPECT_EQ(a.frame, 1) << speed;
    EXPECT_EQ(a.nextFrameTime, 60250u);
  }
}

TEST(AnimationPlayback, InfiniteSpeedStepsAtEveryUpdate) {
  Animation a;
  AddFrames(a, 3);
  FreezeChoices(a);
  a.fps = std::numeric_limits<float>::infinity();
  a.Update(10);
  EXPECT_EQ(a.nextFrameTime, 10u);
  a.Update(11);
  EXPECT_EQ(a.frame, 2);
}

TEST(AnimationPlayback, TimerSumsWrapAsUnsigned32Bit) {
  TempFolder folder;
  Animation a;
  AddFrames(a, 3);
  a.LoadSettings(MissingIni(folder).c_str());
  a.fpsLow = a.fpsHigh = 4.0f;
  const uint32_t now = UINT32_MAX - 100;
  a.Update(now);
  EXPECT_EQ(a.nextDirChange, 4899u);
  EXPECT_EQ(a.nextFrameTime, 149u);
  // A timer that wrapped reads as due until the clock itself wraps.
  const int32_t frame = a.frame;
  a.Update(now + 1);
  EXPECT_NE(a.frame, frame);
}

// Settings anyone can type into the INI file must not crash, hang or reach
// undefined behaviour (the sanitizer build checks the last).
TEST(AnimationPlayback, AbsurdSettingsPlayWithoutFault) {
  TempFolder folder;
  SteeredClock clock(UINT32_MAX - 20000);
  const char* values[] = {"1e39", "-1e39", "1e300", "-5", "nan", "inf", "-inf", "0", "1e-40"};
  int run = 0;
  for (const char* value : values) {
    std::string text = "[FPS]\n";
    for (const char* key : {"Low", "Normal", "High", "ChangeMinTime", "ChangeMaxTime"}) {
      text += std::string(key) + "=" + value + "\n";
    }
    text += "[Animate]\n";
    for (int i = kForwardChance; i <= kPauseChance; ++i) {
      text += std::string(kAnimationSettingKeys[i].key) + "=" + value + "\n";
    }
    std::string ini = folder.Write("absurd" + std::to_string(run++) + ".ini", text);
    SeedRandomWith(static_cast<uint32_t>(run));
    Animation a;
    AddFrames(a, 4);
    a.LoadSettings(ini.c_str());
    // Across the clock's wrap.
    for (uint32_t now = UINT32_MAX - 20000, i = 0; i < 2000; ++i, now += 25) {
      clock.Set(now);
      a.Update(now);
      ASSERT_GE(a.frame, 0) << value;
      ASSERT_LT(a.frame, 4) << value;
      ASSERT_TRUE(a.direction == Forward || a.direction == Backward || a.direction == Random);
    }
  }
}

TEST(AnimationPlayback, UpdateAllocatesNothing) {
  SteeredClock clock(0);
  Animation a;
  AddFrames(a, 8);
  a.pauseChance = 50.0f;
  a.pauseMinMs = 0;
  a.pauseMaxMs = 300;
  a.forwardChance = 30.0f;
  a.backwardChance = 30.0f;
  a.loopChance = 1.0f;
  a.reverseChance = 1.0f;
  a.fpsChangeMin = a.dirChangeMin = 0.1f;
  a.fpsChangeMax = a.dirChangeMax = 0.5f;
  testing::AllocationCounter allocations;
  for (uint32_t now = 1; now < 100000; now += 25) {
    clock.Set(now);
    a.Update(now);
  }
  EXPECT_EQ(allocations.count(), 0);
}

TEST(AnimationPlayback, AllocationCounterSeesAllocations) {
  testing::AllocationCounter allocations;
  delete new Animation;
  EXPECT_GE(allocations.count(), 2);  // the animation and its frame array
}

// The same seed gives the same playback in the native and the Windows build.
TEST(AnimationPlayback, SeedOneGivesTheSameFramesInEveryBuild) {
  TempFolder folder;
  SeedRandomWith(1);
  Animation a;
  AddFrames(a, 10);
  a.LoadSettings(MissingIni(folder).c_str());
  std::string frames;
  for (uint32_t now = 1; now < 30000; now += 250) {
    a.Update(now);
    frames += static_cast<char>('0' + a.frame);
  }
  EXPECT_EQ(frames,
            "98765432109876543210901234567890123456789012345678901234567890123456789012345566778899"
            "0011223344556677889900112233445566");
}

}  // namespace
}  // namespace kelvara
