#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "anim/animation.h"
#include "anim/animation_settings.h"
#include "common/random.h"
#include "support/seed_for_draw.h"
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
  animation.SetNextFpsChange(kNever);
  animation.SetNextDirChange(kNever);
}

TEST(AnimationObject, TintIsDrawnRedGreenBlueAlphaInOrder) {
  SeedRandomWith(1);
  const double expected[4] = {RandomFloat(0.5f, 1.0f), RandomFloat(0.5f, 1.0f),
                              RandomFloat(0.15f, 0.5f), RandomFloat(0.4f, 0.7f)};
  SeedRandomWith(1);
  Animation animation;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(animation.TintColor()[i], static_cast<float>(expected[i])) << i;
}

// ---------------------------------------------------------------------------
// Settings file

// The fifteen settings in reading order, then the speed and direction that
// LoadSettings starts playback with.
std::vector<double> SettingsOf(const Animation& a) {
  std::vector<double> v;
  for (int which = 0; which < kAnimationSettingCount; ++which)
    v.push_back(a.Setting(static_cast<AnimationSetting>(which)));
  v.insert(v.end(), {a.Fps(), double(a.Direction())});
  return v;
}

TEST(AnimationSettings, KeysDefaultsAndTextConversions) {
  const std::vector<double> defaults = {2, 4,   8, 8, 20, 90, 10, 0,      5,
                                        5, 100, 0, 0, 0,  0,  4,  Forward};
  auto pausing = [&defaults](double minMs, double maxMs) {
    std::vector<double> v = defaults;
    v[kPauseMinTime] = minMs;
    v[kPauseMaxTime] = maxMs;
    return v;
  };
  struct Case {
    const char* ini;  // null: no file at all
    std::vector<double> expected;
  } cases[] = {
      {nullptr, defaults},
      {"[Other]\nLow=1\n[FPS]\nUnrelated=3\n", defaults},
      // "ChangeMinTime"/"ChangeMaxTime" of both sections land in their own fields.
      {"[FPS]\nLow=1\nNormal=3\nHigh=6\nChangeMinTime=11\nChangeMaxTime=12\n"
       "[Animate]\nForwardChance=21\nBackwardChance=22\nRandomChance=23\nChangeMinTime=24\n"
       "ChangeMaxTime=25\nLoopChance=26\nReverseChance=27\nPauseMinTime=28\nPauseMaxTime=29\n"
       "PauseChance=30\n",
       {1, 3, 6, 11, 12, 21, 22, 23, 24, 25, 26, 27, 28000, 29000, 30, 3, Forward}},
      // Not a number: 0; empty: the default; atof stops at the first
      // non-number character; pause seconds truncate to whole milliseconds.
      {"[FPS]\nLow=abc\nNormal=\nHigh=12.5fps\n"
       "[Animate]\nPauseMinTime=1.5\nPauseMaxTime=0.0005\nForwardChance=  70\n",
       {0, 4, 12.5, 8, 20, 70, 10, 0, 5, 5, 100, 0, 1500, 0, 0, 4, Forward}},
      // Pause times truncate toward zero from the text's own double (4.35 s
      // is 4350 ms, not the 4349 of its float) and saturate.
      {"[Animate]\nPauseMinTime=4.35\nPauseMaxTime=-2\n", pausing(4350, -2000)},
      {"[Animate]\nPauseMinTime=-0.0009\nPauseMaxTime=2147483.647\n", pausing(0, INT32_MAX)},
      {"[Animate]\nPauseMinTime=1e300\nPauseMaxTime=-1e300\n", pausing(INT32_MAX, INT32_MIN)},
  };
  TempFolder folder;
  int run = 0;
  for (const Case& c : cases) {
    const std::string name = "a" + std::to_string(run++) + ".ini";
    const std::string ini = c.ini ? folder.Write(name, c.ini) : MissingIni(folder);
    Animation a;
    a.SetFps(99.0f);
    a.SetDirection(Random);
    a.LoadSettings(ini.c_str());
    EXPECT_EQ(SettingsOf(a), c.expected) << (c.ini ? c.ini : "no file");
  }
}

// Each setting has a field of its own: distinct values set one by one all
// read back, the pause bounds in whole milliseconds as LoadSettings keeps
// them, and a value a float cannot hold becomes an infinity.
TEST(AnimationSettings, EachSettingIsSetAndReadOnItsOwn) {
  Animation a;
  for (int which = 0; which < kAnimationSettingCount; ++which)
    a.SetSetting(static_cast<AnimationSetting>(which), 1.25 + which);
  for (int which = 0; which < kAnimationSettingCount; ++which) {
    const AnimationSetting setting = static_cast<AnimationSetting>(which);
    const bool pause = setting == kPauseMinTime || setting == kPauseMaxTime;
    EXPECT_EQ(a.Setting(setting), pause ? (1.25 + which) * 1000.0 : 1.25 + which) << which;
  }
  a.SetSetting(kFpsHigh, 1e300);
  a.SetSetting(kPauseMaxTime, 1e300);
  EXPECT_EQ(a.Setting(kFpsHigh), std::numeric_limits<double>::infinity());
  EXPECT_EQ(a.Setting(kPauseMaxTime), INT32_MAX);
  EXPECT_EQ(a.Setting(kFpsLow), 1.25 + kFpsLow) << "the others stay";
}

// ---------------------------------------------------------------------------
// Playback

// Runs an animation without an INI file at 25 ms per update and checks what
// the defaults promise at every update. All timers start at 0, so the first
// update runs all three; a timer runs only when the clock is strictly past
// it, so an update landing exactly on a frame time (every 250 ms here) waits.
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
      const struct {
        uint32_t fps, dir, frame;
      } before{a.NextFpsChange(), a.NextDirChange(), a.NextFrameTime()};
      const int32_t frameBefore = a.Frame();
      const PlaybackDirection directionBefore = a.Direction();
      a.Update(now);
      if (a.NextFpsChange() != before.fps) {
        ++speedChanges;
        ASSERT_GT(now, before.fps);
        ASSERT_GE(a.NextFpsChange() - now, 8000u);
        ASSERT_LT(a.NextFpsChange() - now, 20000u);
      } else {
        ASSERT_LE(now, before.fps);
      }
      if (a.NextDirChange() != before.dir) {
        ASSERT_GT(now, before.dir);
        ASSERT_EQ(a.NextDirChange() - now, 5000u);
      } else {
        ASSERT_LE(now, before.dir);
      }
      ASSERT_EQ(a.PauseEnd(), 0u);
      ASSERT_TRUE(a.Fps() == 2.0f || a.Fps() == 4.0f || a.Fps() == 8.0f) << a.Fps();
      if (a.NextFrameTime() == before.frame) {
        ASSERT_LE(now, before.frame);
        ASSERT_EQ(a.Frame(), frameBefore);
        continue;
      }
      ++steps;
      ASSERT_GT(now, before.frame);
      ASSERT_EQ(a.NextFrameTime() - now, static_cast<uint32_t>(1000.0 / a.Fps()));
      // Only the direction timer changes the direction: an end never turns.
      if (a.NextDirChange() == before.dir) {
        ASSERT_EQ(a.Direction(), directionBefore);
      }
      if (a.Direction() == Forward) {
        ASSERT_EQ(a.Frame(), frameBefore == 5 ? 0 : frameBefore + 1);
        wraps += frameBefore == 5;
      } else if (a.Direction() == Backward) {
        ASSERT_EQ(a.Frame(), frameBefore == 0 ? 5 : frameBefore - 1);
        wraps += frameBefore == 0;
      } else {
        ASSERT_TRUE(a.Frame() >= 0 && a.Frame() <= 5) << a.Frame();
      }
    }
    EXPECT_GE(speedChanges, 600 / 20);
    EXPECT_GT(wraps, 10);
    EXPECT_GT(steps, 1000);
  }
  EXPECT_EQ(clock.reads(), 0);  // no pause, so the clock was never read
}

// One step every other millisecond with the speed and direction timers
// stopped; each case lists the frame and direction after each update.
TEST(AnimationPlayback, StepsWrapAndTurnAtTheEnds) {
  struct Case {
    uint32_t frameCount;
    PlaybackDirection start;
    float loop, reverse;
    const char* frames;
    const char* directions;
  } cases[] = {
      {3, Forward, 100, 0, "120120", "FFFFFF"},
      {4, Backward, 100, 0, "321032", "BBBBBB"},
      // Both weights 0: RandomFloat(0, 0) is not below 0, so every end turns,
      // the turn being one step that keeps the frame.
      {3, Forward, 0, 0, "1221001221", "FFBBBFFFBB"},
      // One frame is both ends: it wraps in place, or turns at every step.
      {1, Forward, 100, 0, "000", "FFF"},
      {1, Backward, 100, 0, "000", "BBB"},
      {1, Random, 100, 0, "000", "RRR"},
      {1, Forward, 0, 1, "0000", "BFBF"},
      // No frames: nothing to step through.
      {0, Forward, 100, 0, "00", "FF"},
      {0, Backward, 0, 1, "00", "BB"},
      {0, Random, 100, 0, "00", "RR"},
  };
  for (const Case& c : cases) {
    Animation a;
    AddFrames(a, c.frameCount);
    FreezeChoices(a);
    a.SetFps(1000.0f);
    a.SetDirection(c.start);
    a.SetSetting(kLoopChance, c.loop);
    a.SetSetting(kReverseChance, c.reverse);
    std::string frames, directions;
    for (uint32_t now = 1; frames.size() < std::strlen(c.frames); now += 2) {
      a.Update(now);
      frames += static_cast<char>('0' + a.Frame());
      directions += "FBR"[a.Direction()];
    }
    EXPECT_EQ(frames, c.frames) << c.frameCount << " frames from " << c.start;
    EXPECT_EQ(directions, c.directions) << c.frameCount << " frames from " << c.start;
  }
}

// The speed and direction rolls for every one of the 32768 draws: with only
// one timer due, the first draw is its roll.
TEST(AnimationPlayback, SpeedAndDirectionRollsOverEveryDraw) {
  Animation speed, defaults, forward100;
  forward100.SetSetting(kForwardChance, 100.0f);  // roll 100 is not below 100: still Random
  forward100.SetSetting(kBackwardChance, 0.0f);
  int speeds[4] = {};  // low, normal, high, anything else
  int directions[2][3] = {};
  for (int r = 0; r < 32768; ++r) {
    speed.SetNextFpsChange(0);
    speed.SetNextDirChange(kNever);
    speed.SetNextFrameTime(kNever);
    SeedRandomWith(SeedForDraw(r));
    speed.Update(1);
    ++speeds[speed.Fps() == 2.0f ? 0 : speed.Fps() == 4.0f ? 1 : speed.Fps() == 8.0f ? 2 : 3];
    for (Animation* a : {&defaults, &forward100}) {
      a->SetNextFpsChange(kNever);
      a->SetNextFrameTime(kNever);
      a->SetNextDirChange(0);
      SeedRandomWith(SeedForDraw(r));
      a->Update(1);
      ++directions[a == &forward100][a->Direction()];
    }
  }
  EXPECT_EQ(speeds[1], 44 * 325 + 36 * 324);  // rolls 0..79
  EXPECT_EQ(speeds[3], 0);
  // The second roll splits the rest about evenly (50 of 101 values give Low).
  EXPECT_GT(speeds[0], 6804 * 40 / 101);
  EXPECT_GT(speeds[2], 6804 * 40 / 101);
  // Exactly: the second raw draw, mod 101, below 50 gives Low.
  int lows = 0, highs = 0;
  for (int r = 0; r < 32768; ++r) {
    if (r % 101 < 80) continue;
    SeedRandomWith(SeedForDraw(r));
    RandomDraw();
    ++(RandomDraw() % 101 < 50 ? lows : highs);
  }
  EXPECT_EQ(speeds[0], lows);
  EXPECT_EQ(speeds[2], highs);
  // Rolls 0..89 Forward, 90..99 Backward, 100 Random.
  EXPECT_EQ(directions[0][Forward], 44 * 325 + 46 * 324);
  EXPECT_EQ(directions[0][Backward], 10 * 324);
  EXPECT_EQ(directions[0][Random], 324);
  EXPECT_EQ(directions[1][Backward], 0);
  EXPECT_EQ(directions[1][Random], 324);
}

// PauseChance 100 pauses at every speed change (RandomFloat(0, 100) stays
// below 100), for a length drawn with RandomInt from a fresh clock reading,
// not from the set's `now`. Bounds the wrong way round: one millisecond apart
// is an empty range that gives the minimum; further apart they fold above it.
TEST(AnimationPlayback, PauseChance100PausesAtEverySpeedChangeFromAFreshClockReading) {
  struct Case {
    int32_t min, max;
    uint32_t shortest, longest;
  } cases[] = {{1000, 1000, 1000, 1000}, {1000, 999, 1000, 1000}, {2000, 1000, 2000, 2998}};
  for (const Case& c : cases) {
    SteeredClock clock(5000);
    Animation a;
    AddFrames(a, 3);
    a.SetSetting(kPauseChance, 100.0f);
    a.SetSetting(kPauseMinTime, c.min / 1000.0);
    a.SetSetting(kPauseMaxTime, c.max / 1000.0);
    uint32_t shortest = kNever, longest = 0;
    for (int r = 0; r < 32768; ++r) {
      a.SetNextFpsChange(0);
      a.SetNextDirChange(kNever);
      a.SetPauseEnd(0);
      SeedRandomWith(SeedForDraw(r));
      a.Update(4000);
      shortest = std::min(shortest, a.PauseEnd() - 5000);
      longest = std::max(longest, a.PauseEnd() - 5000);
    }
    EXPECT_EQ(shortest, c.shortest) << c.min << ".." << c.max;
    EXPECT_EQ(longest, c.longest) << c.min << ".." << c.max;
    EXPECT_EQ(clock.reads(), 32768);
  }
}

// PauseChance 0 never pauses, even on a pause roll of exactly 0: no pause
// starts and the clock is not read.
TEST(AnimationPlayback, PauseChanceZeroNeverPausesEvenOnARollOfZero) {
  // A seed whose second draw is 0 (the pause roll) and whose first draw gives
  // Normal speed, so no other draw comes between.
  uint32_t seed = 0;
  for (uint32_t low = 0; low < 65536; ++low) {
    const uint32_t first = testing::StateBefore(low);  // steps to a draw of 0
    if (((first >> 16) & 0x7fff) % 101 < 80) {
      seed = testing::StateBefore(first);
      break;
    }
  }
  SeedRandomWith(seed);
  RandomDraw();
  ASSERT_EQ(RandomDraw(), 0);

  SteeredClock clock(5000);
  Animation a;
  AddFrames(a, 3);
  a.SetSetting(kPauseChance, 0.0f);
  a.SetSetting(kPauseMinTime, 1.0);
  a.SetSetting(kPauseMaxTime, 1.0);
  a.SetNextDirChange(kNever);
  a.SetNextFrameTime(kNever);
  SeedRandomWith(seed);
  a.Update(4000);
  EXPECT_EQ(a.Fps(), a.Setting(kFpsNormal));
  EXPECT_EQ(a.PauseEnd(), 0u);
  EXPECT_EQ(clock.reads(), 0);
}

TEST(AnimationPlayback, PauseHoldsSteppingAndTheFirstUpdateAfterStepsAtOnce) {
  SteeredClock clock(1000);
  Animation a;
  AddFrames(a, 4);
  a.SetNextDirChange(kNever);
  a.SetSetting(kFpsLow, 4.0f);
  a.SetSetting(kFpsNormal, 4.0f);
  a.SetSetting(kFpsHigh, 4.0f);
  a.SetSetting(kFpsChangeMin, 100.0f);
  a.SetSetting(kFpsChangeMax, 100.0f);
  a.SetSetting(kPauseChance, 100.0f);
  a.SetSetting(kPauseMinTime, 1.0);
  a.SetSetting(kPauseMaxTime, 1.0);
  a.Update(1000);
  EXPECT_EQ(a.PauseEnd(), 2000u);
  for (uint32_t now = 1100; now <= 2000; now += 100) {
    clock.Set(now);
    a.Update(now);
    ASSERT_EQ(a.Frame(), 0);
    ASSERT_EQ(a.NextFrameTime(), 0u);  // falls behind while paused
  }
  a.Update(2001);
  EXPECT_EQ(a.Frame(), 1);
  EXPECT_EQ(a.NextFrameTime(), 2251u);
  EXPECT_EQ(clock.reads(), 1);  // the speed timer is not due again yet
}

// Hosts call at other paces: once per audio block (13 ms), in bursts of
// calls within one millisecond, and not at all for half a second between
// tracks. The frame timer follows the clock: never more steps than the speed
// allows, one step at most per burst, and no catching up after a gap.
TEST(AnimationPlayback, OtherHostsPacesKeepTheAnimationsOwnSpeed) {
  struct Pace {
    const char* name;
    uint32_t everyMs;
    int burst;       // calls at the start of each five-second track
    uint32_t gapMs;  // without calls between tracks
  } paces[] = {{"player", 25, 0, 0}, {"audio blocks", 13, 0, 0}, {"tracks", 13, 38, 500}};
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.name);
    Animation a;
    AddFrames(a, 1000);
    FreezeChoices(a);
    a.SetFps(10.0f);
    int steps = 0;
    int32_t last = a.Frame();
    uint32_t now = 1;
    while (now < 60000) {
      const int32_t beforeBurst = a.Frame();
      for (int i = 0; i < pace.burst; ++i) a.Update(now);
      ASSERT_LE(a.Frame() - beforeBurst, 1) << "one step at most per burst";
      steps += a.Frame() != last;
      last = a.Frame();
      const uint32_t trackEnd = now + 5000;
      for (; now < trackEnd; now += pace.everyMs) {
        const int32_t before = a.Frame();
        a.Update(now);
        ASSERT_LE(a.Frame() - before, 1) << "one step at most per call";
        steps += a.Frame() != last;
        last = a.Frame();
      }
      now += pace.gapMs;
    }
    // Ten frames a second at most, and at a 13 or 25 ms pace not much less.
    EXPECT_LE(steps, 10 * 60 + 1);
    EXPECT_GE(steps, 10 * 60 * 3 / 4 - (pace.gapMs ? 10 * 6 : 0));
  }
}

// Every call in a burst within one millisecond after the frame is due steps
// it once, not once per call.
TEST(AnimationPlayback, ABurstOfCallsInOneMillisecondStepsOnce) {
  Animation a;
  AddFrames(a, 10);
  FreezeChoices(a);
  a.SetFps(4.0f);
  a.Update(1000);
  EXPECT_EQ(a.Frame(), 1);
  for (int i = 0; i < 38; ++i) a.Update(1251);
  EXPECT_EQ(a.Frame(), 2);
  // Half a second with no call: the next call steps once, no catching up.
  a.Update(2000);
  EXPECT_EQ(a.Frame(), 3);
}

TEST(AnimationPlayback, NoSpeedHoldsTheFrameStillAndInfiniteSpeedStepsEveryUpdate) {
  for (float speed : {0.0f, -4.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Animation a;
    AddFrames(a, 5);
    a.SetSetting(kFpsLow, speed);
    a.SetSetting(kFpsNormal, speed);
    a.SetSetting(kFpsHigh, speed);
    a.SetFps(speed);
    for (uint32_t now = 1; now < 60000; now += 25) a.Update(now);
    EXPECT_EQ(a.Frame(), 0) << speed;
    EXPECT_EQ(a.NextFrameTime(), 0u) << speed;
    // Once there is a speed again the lagging frame timer steps at once.
    FreezeChoices(a);
    a.SetDirection(Forward);
    a.SetFps(4.0f);
    a.Update(60000);
    EXPECT_EQ(a.Frame(), 1) << speed;
    EXPECT_EQ(a.NextFrameTime(), 60250u);
  }
  Animation a;
  AddFrames(a, 3);
  FreezeChoices(a);
  a.SetFps(std::numeric_limits<float>::infinity());
  a.Update(10);
  EXPECT_EQ(a.NextFrameTime(), 10u);
  a.Update(11);
  EXPECT_EQ(a.Frame(), 2);
}

TEST(AnimationPlayback, TimerSumsWrapAsUnsigned32Bit) {
  Animation a;
  AddFrames(a, 3);
  a.SetSetting(kFpsLow, 4.0f);
  a.SetSetting(kFpsHigh, 4.0f);
  const uint32_t now = UINT32_MAX - 100;
  a.Update(now);
  EXPECT_EQ(a.NextDirChange(), 4899u);
  EXPECT_EQ(a.NextFrameTime(), 149u);
  // A timer that wrapped reads as due until the clock itself wraps.
  const int32_t frame = a.Frame();
  a.Update(now + 1);
  EXPECT_NE(a.Frame(), frame);
}

// Update allocates nothing, whatever the settings. Busy settings take every
// path (pauses, turns, random frames); settings anyone can type into the INI
// file must not crash, hang or reach undefined behaviour either (the sanitizer
// build checks the last).
TEST(AnimationPlayback, AnySettingsPlayWithoutFaultOrAllocation) {
  {
    testing::AllocationWatch probe;  // the counter does see allocations
    delete new Animation;
    EXPECT_GE(probe.count(), 2);  // the animation and its frame array
  }
  std::vector<std::string> texts = {
      "[FPS]\nChangeMinTime=0.1\nChangeMaxTime=0.5\n[Animate]\nForwardChance=30\n"
      "BackwardChance=30\nChangeMinTime=0.1\nChangeMaxTime=0.5\nLoopChance=1\nReverseChance=1\n"
      "PauseMaxTime=0.3\nPauseChance=50\n"};
  for (const char* value : {"1e39", "-1e39", "1e300", "-5", "nan", "inf", "-inf", "0", "1e-40"}) {
    std::string text = "[FPS]\n";
    for (int i = 0; i < kAnimationSettingCount; ++i) {
      if (i == kForwardChance) text += "[Animate]\n";
      text += std::string(kAnimationSettingKeys[i].key) + "=" + value + "\n";
    }
    texts.push_back(text);
  }
  TempFolder folder;
  SteeredClock clock;
  for (size_t t = 0; t < texts.size(); ++t) {
    // A file of its own each time: a cached profile could hide the new text.
    std::string ini = folder.Write("settings" + std::to_string(t) + ".ini", texts[t]);
    Animation a;
    AddFrames(a, 4);
    a.LoadSettings(ini.c_str());
    testing::AllocationWatch allocations;
    // Across the clock's wrap.
    for (uint32_t now = UINT32_MAX - 20000, i = 0; i < 4000; ++i, now += 25) {
      clock.Set(now);
      a.Update(now);
      ASSERT_TRUE(a.Frame() >= 0 && a.Frame() < 4) << texts[t];
      ASSERT_TRUE(a.Direction() == Forward || a.Direction() == Backward || a.Direction() == Random);
    }
    EXPECT_EQ(allocations.count(), 0) << texts[t];
  }
}

// The same seed gives the same playback in the native and the Windows build.
// The frames of a default animation of ten frames, updated every 250 ms,
// worked out from the raw draws of the generator with the rules written out
// step by step: RandomInt(a, b) is a + draw mod (b - a + 1), RandomFloat(a,
// b) is a + draw * 32769 * 2^-30 * (b - a).
std::string DefaultFramesFromRawDraws(uint32_t seed, int frameCount, uint32_t step, uint32_t end) {
  SeedRandomWith(seed);
  for (int i = 0; i < 4; ++i) RandomDraw();  // the tint drawn at construction
  const auto real = [](float a, float b) {
    return a + RandomDraw() * (32769.0 / 1073741824.0) * (static_cast<double>(b) - a);
  };
  const auto whole = [](int a, int b) { return a + RandomDraw() % (b - a + 1); };
  double fps = 4;
  int direction = Forward, frame = 0;
  uint32_t nextSpeed = 0, nextDirection = 0, nextFrame = 0;
  std::string frames;
  for (uint32_t now = 1; now < end; now += step) {
    if (now > nextSpeed) {
      fps = whole(0, 100) < 80 ? 4 : whole(0, 100) < 50 ? 2 : 8;
      real(0, 100);  // the pause roll; PauseChance 0 never pauses
      nextSpeed = now + static_cast<uint32_t>(real(8, 20) * 1000);
    }
    if (now > nextDirection) {
      const int roll = whole(0, 100);
      direction = roll < 90 ? Forward : roll < 100 ? Backward : Random;
      nextDirection = now + static_cast<uint32_t>(real(5, 5) * 1000);
    }
    if (now > nextFrame) {
      if (direction == Random) {
        frame = whole(0, frameCount - 1);
      } else if (direction == Forward) {
        frame = frame == frameCount - 1 ? (real(0, 100) < 100 ? 0 : frame) : frame + 1;
      } else {
        frame = frame == 0 ? (real(0, 100) < 100 ? frameCount - 1 : frame) : frame - 1;
      }
      nextFrame = now + static_cast<uint32_t>(1000 / fps);
    }
    frames += static_cast<char>('0' + frame);
  }
  return frames;
}

TEST(AnimationPlayback, SeedOneGivesTheSameFramesInEveryBuild) {
  for (uint32_t seed : {1u, 2u, 12345u, 0xdeadbeefu}) {
    const std::string expected = DefaultFramesFromRawDraws(seed, 10, 250, 30000);
    SeedRandomWith(seed);
    Animation a;
    AddFrames(a, 10);
    std::string frames;
    for (uint32_t now = 1; now < 30000; now += 250) {
      a.Update(now);
      frames += static_cast<char>('0' + a.Frame());
    }
    EXPECT_EQ(frames, expected) << "seed " << seed;
    // Seed 1 plays backward first (from frame 0 it wraps to 9), then
    // forward, and after a speed change at 2 frames per second (each frame
    // shown twice).
    if (seed == 1) {
      EXPECT_EQ(frames,
                "9876543210987654321090123456789012345678901234567890123456789012345678901234556677"
                "88990011223344556677889900112233445566");
    }
  }
}

}  // namespace
}  // namespace kelvara
