// What the [Music] settings do: the values read (and refused), loudness
// pulling the speed, beats stepping animations and changing the main layer,
// and, with no [Music] key anywhere, a set that never reads the audio and
// plays exactly as without it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/music_follower.h"
#include "anim/music_settings.h"
#include "common/random.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Under AddressSanitizer, poisoning a region makes any later read or write of it abort the run.
// The music-free set test uses this to catch any read of the host audio buffers during Compose.
#define KELVARA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KELVARA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
// Without the sanitizer, these macros only evaluate their arguments and do nothing. The no-read
// check then rests on the snapshot comparison alone.
#define KELVARA_POISON(p, n) ((void)(p), (void)(n))
#define KELVARA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kelvara {
namespace {

using testing::SteeredClock;
using testing::TempFolder;

// Largest uint32 time, passed as the next speed and direction change. It keeps NewAnimation's
// speed and direction fixed for the whole test.
constexpr uint32_t kNever = UINT32_MAX;
// Length of one channel's row. Both HostAudio buffers hold two such rows back to back.
constexpr int kRow = MusicFollower::kBins;

// Host buffers as the follower reads them, channel 0's row followed by channel 1's.
struct HostAudio {
  uint8_t spectrum[2 * kRow] = {};
  uint8_t waveform[2 * kRow] = {};
  // Low band at `low`; waveform a square wave of `amplitude` (its RMS).
  void Set(uint8_t low, int amplitude) {
    // Set clears every bin first, so only bins 1..8 of each channel carry `low`.
    std::memset(spectrum, 0, sizeof spectrum);
    for (int c = 0; c < 2; ++c)
      for (int bin = 1; bin <= 8; ++bin) spectrum[c * kRow + bin] = low;
    // The waveform alternates between -amplitude and +amplitude, cast through int8_t to give
    // two's-complement bytes. Amplitude 127, for example, gives 0x81 and 0x7f.
    for (int i = 0; i < 2 * kRow; ++i)
      waveform[i] = static_cast<uint8_t>(static_cast<int8_t>(i & 1 ? amplitude : -amplitude));
  }
};

// ParseSetting is checked on raw text for each key. The cases trace the ranges: BeatStep accepts
// 64 but refuses 65, LoudnessSpeed accepts 100 but refuses 101, and BeatLayer accepts 2 but
// refuses 3. Non-integers, trailing text, nan and inf are refused.
TEST(MusicSettings, ReadsUsableValuesAndFallsBackOnBadOnes) {
  const SettingKey& step = kAnimationMusicKeys[kBeatStep];
  const SettingKey& speed = kAnimationMusicKeys[kLoudnessSpeed];
  const SettingKey& layer = kSetMusicKeys[kBeatLayer];
  enum class MusicValueState { kAbsent, kRead, kBad };
  struct Case {
    const SettingKey* key;
    const char* text;
    MusicValueState state;
    float value;
  } cases[] = {
      {&step, "", MusicValueState::kAbsent, 0},     {&step, "3", MusicValueState::kRead, 3},
      {&step, " 2 ", MusicValueState::kRead, 2},    {&step, "1.5", MusicValueState::kBad, 0},
      {&step, "-1", MusicValueState::kBad, 0},      {&step, "65", MusicValueState::kBad, 0},
      {&step, "64", MusicValueState::kRead, 64},    {&step, "two", MusicValueState::kBad, 0},
      {&step, "2x", MusicValueState::kBad, 0},      {&speed, "37.5", MusicValueState::kRead, 37.5f},
      {&speed, "100", MusicValueState::kRead, 100}, {&speed, "101", MusicValueState::kBad, 0},
      {&speed, "nan", MusicValueState::kBad, 0},    {&speed, "inf", MusicValueState::kBad, 0},
      {&layer, "2", MusicValueState::kRead, 2},     {&layer, "3", MusicValueState::kBad, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key->key) + " = \"" + c.text + "\"");
    const SettingReading reading = ParseSetting(c.text, *c.key, BadValue::kStrict);
    // The reading's two flags map onto the three states: not from the file means absent, from the
    // file and usable means read, and anything else means bad.
    EXPECT_EQ(!reading.fromFile ? MusicValueState::kAbsent
              : reading.usable  ? MusicValueState::kRead
                                : MusicValueState::kBad,
              c.state);
    // Every absent or bad case expects a value of 0.
    EXPECT_EQ(static_cast<float>(reading.value), c.value);
  }
  // Through the INI reader, as the plug-in reads them.
  TempFolder folder;
  // BeatStep=1.5 is refused, so beatStep stays 0, while LoudnessSpeed=50 is still read. The [FPS]
  // section after [Music] is also still read, giving 6 fps.
  const std::string ini =
      folder.Write("a.ini", "[Music]\r\nLoudnessSpeed=50\r\nBeatStep=1.5\r\n[FPS]\r\nNormal=6\r\n");
  Animation animation;
  animation.LoadSettings(ini.c_str());
  EXPECT_EQ(animation.music.loudnessSpeed, 50.0f);
  EXPECT_EQ(animation.music.beatStep, 0);
  EXPECT_EQ(animation.Fps(), 6.0f);
  // Section and key match without regard to case. BeatLayer is a set key, not an animation key, so
  // looking it up here gives -1.
  EXPECT_EQ(FindSettingKey(kAnimationMusicSettings, "music", "beatstep"), kBeatStep);
  EXPECT_EQ(FindSettingKey(kAnimationMusicSettings, "Music", "BeatLayer"), -1);
}

// An animation with `frames` frames whose speed and direction never change.
Animation* NewAnimation(uint32_t frames, float normal = 4.0f) {
  // The caller owns the returned animation; the tests hold it in a unique_ptr. Low is fixed at 2
  // and High at 10, with Normal defaulting to 4.
  auto* animation = new Animation;
  for (uint32_t i = 0; i < frames; ++i) animation->frames->Append(NewFrameCell());
  animation->SetSetting(kFpsLow, 2.0f);
  animation->SetSetting(kFpsNormal, normal);
  animation->SetFps(normal);
  animation->SetSetting(kFpsHigh, 10.0f);
  animation->SetNextFpsChange(kNever);
  animation->SetNextDirChange(kNever);
  animation->SetDirection(Forward);
  return animation;
}

// Every case fits normal + percent/100 × (target − normal), where target runs from Low to High
// with the level. For 50% at level 0.5: target is 2 + 0.5 × 8 = 6, giving 4 + 0.5 × (6 − 4) = 5.
// For 25% at level 0: 4 + 0.25 × (2 − 4) = 3.5.
TEST(MusicEffects, LoudnessPullsTheSpeedBetweenLowAndHigh) {
  struct Case {
    float loudnessSpeed, level, expected;
  } cases[] = {
      {0, 1.0f, 4.0f},   {100, 0.0f, 2.0f}, {100, 1.0f, 10.0f},
      {100, 0.5f, 6.0f}, {50, 0.5f, 5.0f},  {25, 0.0f, 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.loudnessSpeed << "% at level " << c.level);
    std::unique_ptr<Animation> animation(NewAnimation(32));
    animation->music.loudnessSpeed = c.loudnessSpeed;
    EXPECT_FLOAT_EQ(animation->SpeedFor(c.level), c.expected);
  }
  // In playback: full loudness at 100% plays at High, 10 frames a second.
  std::unique_ptr<Animation> animation(NewAnimation(64));
  animation->music.loudnessSpeed = 100;
  MusicFollower follower;
  HostAudio audio;
  // A square wave at amplitude 127 keeps the follower's level at or near 1, with a silent low
  // band.
  audio.Set(0, 127);
  int steps = 0;
  // 400 updates cover about two seconds, so 10 fps gives 20 steps. The tolerance of 1 allows for
  // the phase of the frame timer.
  for (uint32_t now = 1; now <= 2000; now += 5) {
    follower.Feed(audio.spectrum, audio.waveform, now);
    const int32_t before = animation->Frame();
    animation->Update(now, &follower);
    steps += animation->Frame() != before;
  }
  EXPECT_NEAR(steps, 20, 1);
}

TEST(MusicEffects, ABeatStepsTheSetCountAndRestartsTheFrameTimer) {
  for (int32_t count : {1, 3}) {
    SCOPED_TRACE(count);
    // Speed 0.5 fps means the frame timer steps once every 2000 ms.
    std::unique_ptr<Animation> animation(NewAnimation(16, 0.5f));  // a step every 2 s
    animation->music.beatStep = count;
    // The timer is not due until 1000, so the update at 100 steps nothing.
    animation->SetNextFrameTime(1000);
    MusicFollower follower;
    HostAudio audio;
    // The low band jumps from 10 at 100 ms to 200 at 125 ms. The follower is asserted to report
    // that jump as a beat.
    audio.Set(10, 0);
    follower.Feed(audio.spectrum, audio.waveform, 100);
    animation->Update(100, &follower);
    EXPECT_EQ(animation->Frame(), 0);
    audio.Set(200, 0);
    follower.Feed(audio.spectrum, audio.waveform, 125);
    ASSERT_TRUE(follower.Beat());
    animation->Update(125, &follower);
    EXPECT_EQ(animation->Frame(), count);
    // The beat steps the frame by beatStep and restarts the timer one full period (2000 ms) from
    // the beat's time.
    EXPECT_EQ(animation->NextFrameTime(), 125u + 2000u);
    // The beat's frames keep stepping nothing until the timer is due.
    follower.Feed(audio.spectrum, audio.waveform, 150);
    // The update at 1100 is past the old 1000 deadline but before 2125, so no timer step happens.
    animation->Update(1100, &follower);
    EXPECT_EQ(animation->Frame(), count);
    // A pause holds the frame on a beat too.
    animation->SetPauseEnd(5000);
    audio.Set(10, 0);
    for (uint32_t t = 175; t < 1500; t += 25) follower.Feed(audio.spectrum, audio.waveform, t);
    audio.Set(250, 0);
    follower.Feed(audio.spectrum, audio.waveform, 1500);
    ASSERT_TRUE(follower.Beat());
    animation->Update(1500, &follower);
    EXPECT_EQ(animation->Frame(), count);
  }
}

// A set of four animations of several frames, loaded from `folder` with the
// given INI text for each and settings.ini's `[Music]` text.
class MusicSet : public ::testing::Test {
 protected:
  // Load switches the working directory to its temp folder, because the INI paths used here are
  // relative. TearDown restores the directory so later tests are unaffected.
  void SetUp() override { previous_ = std::filesystem::current_path(); }
  void TearDown() override { std::filesystem::current_path(previous_); }

  std::unique_ptr<AnimationSet> Load(const std::string& animationIni, const std::string& setIni) {
    folder_ = std::make_unique<TempFolder>();
    std::filesystem::current_path(folder_->path());
    // settings.ini names the four animations a to d, with the set's own text appended after
    // [Animations].
    folder_->Write("settings.ini",
                   "[Animations]\r\nanim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=d\r\n" + setIni);
    for (const char* name : {"a", "b", "c", "d"})
      folder_->Write(std::string("animations/") + name + "/" + name + ".ini", animationIni);
    auto set = std::make_unique<AnimationSet>();
    SevenFrames loader;
    // A result of 1 from LoadWith is expected for every load here.
    EXPECT_EQ(set->LoadWith(loader), 1);
    return set;
  }

  // Seven frames for each animation, and its INI settings.
  struct SevenFrames : FrameLoader {
    // LoadFrame reads nothing; all frames come from the seven cells that LoadAnimation appends.
    int32_t LoadFrame(const char*, uint32_t*) override { return 0; }
    int LoadAnimation(Animation* animation, const char* name) override {
      for (int i = 0; i < 7; ++i) animation->frames->Append(NewFrameCell());
      animation->LoadSettings(
          (std::string(".\\animations\\") + name + "\\" + name + ".ini").c_str());
      return 1;
    }
  };

  std::filesystem::path previous_;
  std::unique_ptr<TempFolder> folder_;
};

// Everything a frame shows and the generator's next draw.
std::vector<float> Snapshot(AnimationSet& set, const ComposedFrame& frame) {
  // The main index and both alphas come first, then six values per animation. The whole vector is
  // compared, so a difference anywhere fails the frame.
  std::vector<float> v = {static_cast<float>(set.MainIndex()), frame.mainAlpha, frame.overlayAlpha};
  for (uint32_t i = 0; i < set.animations->Count(); ++i) {
    const Animation* a = set.animations->At(i);
    v.insert(v.end(), {static_cast<float>(a->Frame()), a->Fps(), static_cast<float>(a->Direction()),
                       a->TintColor()[0], a->TintColor()[1], a->TintColor()[2]});
  }
  return v;
}

TEST_F(MusicSet, WithoutMusicKeysTheAudioIsNeverReadAndNothingChanges) {
  // The animation INI has a [Music] section, but its only key is not a music key. That alone must
  // not turn music following on.
  const std::string ini =
      "[FPS]\r\nLow=5\r\nNormal=15\r\nHigh=40\r\nChangeMinTime=0.2\r\nChangeMaxTime=1\r\n"
      "[Animate]\r\nForwardChance=50\r\nBackwardChance=30\r\nChangeMinTime=0.1\r\n"
      "ChangeMaxTime=0.5\r\nLoopChance=1\r\nReverseChance=1\r\nPauseChance=20\r\n"
      "PauseMaxTime=0.3\r\n[Music]\r\nSomethingElse=1\r\n";
  for (const char* setIni : {"", "[Music]\r\n; nothing set\r\n"}) {
    // Both sets are seeded alike before loading, so any random draws made while loading match.
    SeedRandomWith(5);
    std::unique_ptr<AnimationSet> plain = Load(ini, setIni);
    SeedRandomWith(5);
    std::unique_ptr<AnimationSet> fed = Load(ini, setIni);
    EXPECT_FALSE(fed->FollowsMusic());
    // Loud, beating, ever-changing audio for one set; none for the other.
    HostAudio audio;
    fed->SetAudio(audio.spectrum, audio.waveform);
    SteeredClock clock(1000);
    for (int n = 0; n < 2000; ++n) {
      audio.Set(n % 10 == 0 ? 250 : 5, (n * 37) % 128);
      // Poisoned across both Compose calls and unpoisoned before the next Set writes the buffers.
      // Snapshot reads only the sets, never the audio.
      KELVARA_POISON(&audio, sizeof audio);
      SeedRandomWith(static_cast<uint32_t>(n) * 7919u);
      const ComposedFrame a = plain->Compose();
      const std::vector<float> expected = Snapshot(*plain, a);
      // Comparing the next draw after each Compose checks that both sets consumed the same number
      // of random draws.
      const int expectedDraw = RandomDraw();
      SeedRandomWith(static_cast<uint32_t>(n) * 7919u);
      const ComposedFrame b = fed->Compose();
      KELVARA_UNPOISON(&audio, sizeof audio);
      ASSERT_EQ(Snapshot(*fed, b), expected) << "frame " << n;
      ASSERT_EQ(RandomDraw(), expectedDraw) << "frame " << n;
      clock.Advance(25);
    }
  }
}

TEST_F(MusicSet, BeatsStepEveryFollowingAnimationAndStrongBeatsChangeTheLayer) {
  // Speeds so slow that only beats step; Random is never chosen.
  const std::string ini =
      "[FPS]\r\nLow=0.01\r\nNormal=0.01\r\nHigh=0.01\r\nChangeMinTime=1000\r\nChangeMaxTime="
      "1000\r\n"
      "[Animate]\r\nForwardChance=50\r\nBackwardChance=51\r\nChangeMinTime=1000\r\n"
      "ChangeMaxTime=1000\r\n[Music]\r\nBeatStep=2\r\n";
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<AnimationSet> set =
        Load(ini, mode ? "[Music]\r\nBeatLayer=" + std::to_string(mode) + "\r\n" : "");
    ASSERT_TRUE(set->FollowsMusic());
    EXPECT_EQ(set->beatLayer, mode);
    // With no BeatRule given, the follower uses kPulse.
    EXPECT_EQ(set->follower->Rule(), MusicFollower::BeatRule::kPulse);
    HostAudio audio;
    set->SetAudio(audio.spectrum, audio.waveform);
    SteeredClock clock(1000);
    SeedRandomWith(99);
    int beats = 0, layerChanges = 0, frameChanges = 0;
    for (int n = 0; n < 4000; ++n) {
      // A loud low band on every 20th frame at 25 ms gives one beat each 500 ms, so 4000 frames
      // give the 200 beats checked below.
      audio.Set(n % 20 == 10 ? 220 : 10, 40);
      const int32_t mainBefore = set->MainIndex();
      const int32_t frameBefore = set->animations->At(0)->Frame();
      set->Compose();
      const bool beat = set->follower->Beat();
      beats += beat;
      // The first Compose is left out of the frame check.
      if (n > 0) {
        // Frames move on beats only, by the set count (or wrap/turn at the ends).
        if (set->animations->At(0)->Frame() != frameBefore) {
          ++frameChanges;
          EXPECT_TRUE(beat) << "frame " << n;
        }
      }
      if (set->MainIndex() != mainBefore) {
        ++layerChanges;
        if (mode == 2) {
          EXPECT_TRUE(beat) << "frame " << n;
        }
      }
      // In modes 1 and 2, every beat must change the main layer.
      if (mode != 0 && beat) {
        EXPECT_NE(set->MainIndex(), mainBefore) << "frame " << n;
      }
      clock.Advance(25);
    }
    EXPECT_EQ(beats, 200);
    EXPECT_GE(frameChanges, 190);
    if (mode == 0) {
      // The random roll alone: about one frame in 101, two times in three a new one.
      EXPECT_GT(layerChanges, 10);
      EXPECT_LT(layerChanges, 60);
    } else if (mode == 1) {
      // Mode 1 is expected to give more layer changes than there are beats; mode 2 expects exactly
      // one per beat.
      EXPECT_GT(layerChanges, 200);
    } else {
      EXPECT_EQ(layerChanges, 200);
    }
  }
}

TEST_F(MusicSet, TheBeatRuleChoosesHowBeatsAreFoundAndAloneAsksForNoMusic) {
  // A near-still speed with BeatStep=1 turns following on, so only the chosen rule differs between
  // the cases.
  const std::string stepping = "[FPS]\r\nNormal=0.01\r\n[Music]\r\nBeatStep=1\r\n";
  // The rule alone does not make the set read the audio.
  EXPECT_FALSE(Load("[FPS]\r\nNormal=5\r\n", "[Music]\r\nBeatRule=1\r\n")->FollowsMusic());
  struct Case {
    const char* setIni;
    MusicFollower::BeatRule rule;
  } cases[] = {{"", MusicFollower::BeatRule::kPulse},
               {"[Music]\r\nBeatRule=0\r\n", MusicFollower::BeatRule::kPulse},
               {"[Music]\r\nBeatRule=1\r\n", MusicFollower::BeatRule::kHits},
               {"[Music]\r\nBeatRule=2\r\n", MusicFollower::BeatRule::kPulse}};
  // An empty set INI and BeatRule=0 both give kPulse, BeatRule=1 gives kHits, and BeatRule=2 gives
  // kPulse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setIni);
    std::unique_ptr<AnimationSet> set = Load(stepping, c.setIni);
    ASSERT_TRUE(set->FollowsMusic());
    EXPECT_EQ(set->follower->Rule(), c.rule);
  }
}

}  // namespace
}  // namespace kelvara
