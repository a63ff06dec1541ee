// The animation set's choices, without GL: reading the list, the failure
// texts, and what each frame updates, picks and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "composition_replay.h"
#include "anim/animation.h"
#include "anim/animation_set.h"
#include "common/format_text.h"
#include "common/last_error.h"
#include "common/random.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::AllocationWatch;
using testing::MessageBoxRecorder;
using testing::ReplayComposition;
using testing::ReplayedFrame;
using testing::SteeredClock;
using testing::TempFolder;

// Stands in for loading from disk: names starting with "bad" fail the way a
// folder without frames does; the others get one frame cell.
std::vector<std::string> g_loadedNames;
// Each name asked for is recorded, so tests can check the order of loads and where reading
// stopped.
int FakeLoad(Animation* animation, const char* name) {
  g_loadedNames.push_back(name);
  // rfind with position 0 only matches at the start, so this is a prefix test: "bad3" fails but
  // "xbad" loads.
  if (std::string(name).rfind("bad", 0) == 0) {
    SetLastErrorText(FormatText("No frames found for %s animation.", name));
    return 0;
  }
  // One appended cell is enough for the animation to count as loaded.
  animation->frames->Append(NewFrameCell());
  return 1;
}

// Runs each test inside a fresh data folder.
class InDataFolder : public ::testing::Test {
 protected:
  // folder_ is declared first, so it exists before the directory is entered; the destructor body
  // runs before members are destroyed, so the directory is left before the TempFolder goes.
  InDataFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder_.path());
    g_loadedNames.clear();
    // A known text lets a test tell whether loading overwrote the last error; a successful load
    // leaves it as set here.
    SetLastErrorText("An Error Occurred");
  }
  ~InDataFolder() override { std::filesystem::current_path(previous_); }

  void WriteSettings(const std::string& lines) {
    // The [Other] section comes first with its own anim1, so only keys under [Animations] are
    // read: "wrong" never reaches the loader.
    folder_.Write("settings.ini", "[Other]\r\nanim1=wrong\r\n[Animations]\r\n" + lines);
  }

  TempFolder folder_;
  std::filesystem::path previous_;
};

using AnimationSetLoad = InDataFolder;

TEST_F(AnimationSetLoad, MissingOrEmptyListFailsWithTheSettingsMessage) {
  // Three cases: no settings file at all (the empty string writes nothing), an empty anim1, and a
  // list that starts at anim2. Each fails before any loader call.
  for (const char* settings : {"", "anim1=\r\nanim2=b\r\n", "anim2=b\r\n"}) {
    SCOPED_TRACE(settings);
    if (*settings) WriteSettings(settings);
    AnimationSet set;
    EXPECT_EQ(set.LoadWith(&FakeLoad), 0);
    EXPECT_STREQ(GetLastErrorText(), "Settings file missing or no animations to load.");
    EXPECT_EQ(set.animations->Count(), 0u);
    EXPECT_TRUE(g_loadedNames.empty());
  }
}

// When the first animation fails, its own text is replaced by the settings message, and no later
// name is tried.
TEST_F(AnimationSetLoad, FirstAnimationFailingIsReportedAsTheSettingsMessage) {
  WriteSettings("anim1=bad1\r\nanim2=b\r\n");
  AnimationSet set;
  EXPECT_EQ(set.LoadWith(&FakeLoad), 0);
  EXPECT_STREQ(GetLastErrorText(), "Settings file missing or no animations to load.");
  EXPECT_EQ(g_loadedNames, std::vector<std::string>{"bad1"});
}

// A failure after the first keeps the loader's text; d is never asked for, and only a and b are in
// the set.
TEST_F(AnimationSetLoad, LaterFailureKeepsItsOwnTextAndStopsReading) {
  WriteSettings("anim1=a\r\nanim2=b\r\nanim3=bad3\r\nanim4=d\r\n");
  AnimationSet set;
  EXPECT_EQ(set.LoadWith(&FakeLoad), 0);
  EXPECT_STREQ(GetLastErrorText(), "No frames found for bad3 animation.");
  EXPECT_EQ(g_loadedNames, (std::vector<std::string>{"a", "b", "bad3"}));
  EXPECT_EQ(set.animations->Count(), 2u);
}

// With anim3 absent, reading stops, so anim4 is never read and the load still succeeds. The
// 1000-character name reaches the loader whole.
TEST_F(AnimationSetLoad, GapEndsTheListAndLongNamesArriveWhole) {
  const std::string longName(1000, 'n');
  WriteSettings("anim1=a\r\nanim2=" + longName + "\r\nanim4=d\r\n");
  AnimationSet set;
  EXPECT_EQ(set.LoadWith(&FakeLoad), 1);
  EXPECT_STREQ(GetLastErrorText(), "An Error Occurred");
  EXPECT_EQ(g_loadedNames, (std::vector<std::string>{"a", longName}));
  EXPECT_EQ(set.animations->Count(), 2u);
}

// Before any load the main layer is index 0 and the overlay index 3.
TEST_F(AnimationSetLoad, FiveListedAllLoadInKeyOrder) {
  WriteSettings("anim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=d\r\nanim5=e\r\n");
  AnimationSet set;
  EXPECT_EQ(set.overlayIndex, 3);
  EXPECT_EQ(set.mainIndex, 0);
  ASSERT_EQ(set.LoadWith(&FakeLoad), 1);
  EXPECT_EQ(g_loadedNames, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(set.animations->Count(), 5u);
}

// First seed from `from` whose frame re-picks the main layer, onto `pick`
// when that is not -1.
uint32_t SeedThatPicks(uint32_t from, uint32_t count, int pick = -1) {
  // There is no upper bound: seeds are tried upward until the replay shows a re-pick (roll 1) onto
  // the wanted index, and the first match is returned.
  for (uint32_t seed = from;; ++seed) {
    ReplayedFrame r = ReplayComposition(seed, count);
    if (r.roll == 1 && (pick < 0 || r.pick == pick)) return seed;
  }
}

// The caller owns the returned set; every animation gets one frame cell through FakeLoad.
AnimationSet* NewSet(int count) {
  auto* set = new AnimationSet;
  for (int i = 0; i < count; ++i) {
    auto* animation = new Animation;
    FakeLoad(animation, "x");
    set->animations->Append(animation);
  }
  return set;
}

class AnimationSetCompose : public ::testing::Test {
 protected:
  // One frame at a time from now on makes no timer due: the clock stands.
  void WarmUp(AnimationSet& set) { set.Compose(); }

  // The steered clock starts at 5000 and moves only when a test advances it.
  SteeredClock clock_{5000};
};

TEST_F(AnimationSetCompose, EmptySetShowsTheBoxAndDrawsNothing) {
  MessageBoxRecorder boxes;
  AnimationSet set;
  SeedRandomWith(7);
  const int reads = clock_.reads();
  // An empty set still reads the clock once, then returns null layers and shows the box.
  ComposedFrame frame = set.Compose();
  EXPECT_EQ(clock_.reads() - reads, 1);
  EXPECT_EQ(frame.main, nullptr);
  EXPECT_EQ(frame.overlay, nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
  EXPECT_EQ(boxes.boxes()[0].text, "no animations");
  EXPECT_EQ(boxes.boxes()[0].caption, "Error");
  EXPECT_EQ(boxes.boxes()[0].style, 0u);
  // No draw was made: the generator is where the seed left it.
  const int next = RandomDraw();
  SeedRandomWith(7);
  EXPECT_EQ(next, RandomDraw());
}

TEST_F(AnimationSetCompose, FourAnimationsDrawTheReplayedLayersAndAlphas) {
  std::unique_ptr<AnimationSet> set(NewSet(4));
  // The warm-up frame makes the timers not yet due for the frames that follow, so every seed is
  // compared from the same state.
  WarmUp(*set);
  int picks = 0;
  for (uint32_t seed = 1; seed < 3000; ++seed) {
    ReplayedFrame expected = ReplayComposition(seed, 4);
    SeedRandomWith(seed);
    ComposedFrame frame = set->Compose();
    if (expected.pick >= 0) {
      ++picks;
      ASSERT_EQ(set->mainIndex, expected.pick) << seed;
      const float* tint = set->animations->At(expected.pick)->tint;
      EXPECT_EQ(tint[0], expected.tint[0]);
      EXPECT_EQ(tint[1], expected.tint[1]);
      EXPECT_EQ(tint[2], expected.tint[2]);
    }
    // Every frame, a re-pick or not, draws the current main layer and, with four animations, index
    // 3 as the overlay.
    ASSERT_EQ(frame.main, set->animations->At(set->mainIndex)) << seed;
    ASSERT_EQ(frame.overlay, set->animations->At(3)) << seed;
    ASSERT_EQ(frame.mainAlpha, expected.mainAlpha) << seed;
    ASSERT_EQ(frame.overlayAlpha, expected.overlayAlpha) << seed;
    ASSERT_GE(frame.mainAlpha, 0.8f);
    ASSERT_LE(frame.overlayAlpha, 0.6f);
  }
  EXPECT_GT(picks, 0);
}

TEST_F(AnimationSetCompose, MainLayerIsRepickedAboutOnceIn101FramesAmongTheFirstThree) {
  std::unique_ptr<AnimationSet> set(NewSet(5));
  WarmUp(*set);
  SeedRandomWith(12345);
  // 101 * 400 = 40400 frames, so about 400 re-picks are expected; the bounds 320 and 480 allow for
  // chance, and each of the first three gets roughly a third.
  constexpr int kFrames = 101 * 400;
  int picks = 0;
  int pickedIndex[5] = {};
  float before[5];
  for (int i = 0; i < kFrames; ++i) {
    for (uint32_t a = 0; a < 5; ++a) before[a] = set->animations->At(a)->tint[0];
    ComposedFrame frame = set->Compose();
    ASSERT_NE(frame.main, set->animations->At(4));
    ASSERT_NE(frame.overlay, set->animations->At(4));
    for (uint32_t a = 0; a < 5; ++a) {
      // A re-pick shows as a change in the red tint, and it must land on the new main index.
      if (set->animations->At(a)->tint[0] != before[a]) {
        ++picks;
        ++pickedIndex[a];
        ASSERT_EQ(static_cast<int32_t>(a), set->mainIndex);
      }
    }
  }
  EXPECT_GT(picks, 320);
  EXPECT_LT(picks, 480);
  for (int a = 0; a < 3; ++a) EXPECT_GT(pickedIndex[a], 80) << a;
  // Indices 3 and 4 are never picked; index 4 is never drawn at all.
  EXPECT_EQ(pickedIndex[3], 0);
  EXPECT_EQ(pickedIndex[4], 0);
}

TEST_F(AnimationSetCompose, RepickOfTheShownAnimationStillDrawsANewTint) {
  std::unique_ptr<AnimationSet> set(NewSet(4));
  WarmUp(*set);
  ASSERT_EQ(set->mainIndex, 0);
  // A seed whose re-pick falls on the layer already shown.
  const uint32_t seed = SeedThatPicks(1, 4, set->mainIndex);
  const float old[3] = {set->animations->At(0)->tint[0], set->animations->At(0)->tint[1],
                        set->animations->At(0)->tint[2]};
  ReplayedFrame expected = ReplayComposition(seed, 4);
  SeedRandomWith(seed);
  set->Compose();
  EXPECT_EQ(set->mainIndex, 0);
  const float* tint = set->animations->At(0)->tint;
  EXPECT_EQ(tint[0], expected.tint[0]);
  EXPECT_EQ(tint[1], expected.tint[1]);
  EXPECT_EQ(tint[2], expected.tint[2]);
  EXPECT_FALSE(tint[0] == old[0] && tint[1] == old[1] && tint[2] == old[2]);
}

TEST_F(AnimationSetCompose, FewerThanFourDrawOnlyWhatExistsWithTheSameDraws) {
  for (int count = 1; count <= 3; ++count) {
    SCOPED_TRACE(count);
    std::unique_ptr<AnimationSet> set(NewSet(count));
    WarmUp(*set);
    int picks = 0;
    for (uint32_t seed = 1; seed < 3000; ++seed) {
      ReplayedFrame expected = ReplayComposition(seed, static_cast<uint32_t>(count));
      // This draw comes after the replay's; it matches the one after Compose only if Compose used
      // the same number of draws.
      const int afterReplay = RandomDraw();
      SeedRandomWith(seed);
      ComposedFrame frame = set->Compose();
      // The same number of draws as with four animations.
      ASSERT_EQ(RandomDraw(), afterReplay);
      if (expected.pick >= 0) ++picks;
      ASSERT_LT(set->mainIndex, count);
      ASSERT_EQ(frame.main, set->animations->At(set->mainIndex));
      ASSERT_NE(frame.main, nullptr);
      // With fewer than four animations there is no index 3, so no overlay is drawn.
      ASSERT_EQ(frame.overlay, nullptr);
      ASSERT_EQ(frame.mainAlpha, expected.mainAlpha);
    }
    EXPECT_GT(picks, 0);
  }
}

TEST_F(AnimationSetCompose, EveryAnimationAdvancesEachFrameOnOneClockReading) {
  std::unique_ptr<AnimationSet> set(NewSet(5));
  for (int i = 0; i < 50; ++i) {
    // The next frame time is the single reading plus 1000 / fps truncated; at 30 fps that is now +
    // 33.
    clock_.Advance(600);  // beyond a frame even at the low speed of 2 per second
    const int reads = clock_.reads();
    set->Compose();
    EXPECT_EQ(clock_.reads() - reads, 1);
    for (uint32_t a = 0; a < 5; ++a) {
      const Animation& animation = *set->animations->At(a);
      ASSERT_EQ(animation.nextFrameTime,
                clock_.now() + static_cast<uint32_t>(1000.0 / animation.fps))
          << a;
    }
  }
}

TEST_F(AnimationSetCompose, AllocatesNothing) {
  {
    // The counter itself sees both kinds of allocation.
    AllocationWatch probe;
    // volatile keeps the malloc and new from being dropped, so the probe's count of 2 proves both
    // kinds are counted.
    void* volatile block = std::malloc(8);
    std::free(block);
    int* volatile cell = new int(1);
    delete cell;
    EXPECT_EQ(probe.count(), 2);
  }
  std::unique_ptr<AnimationSet> set(NewSet(5));
  AllocationWatch watch;
  // 2000 frames with 10 ms steps let timers fall due and layers be re-picked, still with no
  // allocation.
  for (int i = 0; i < 2000; ++i) {
    clock_.Advance(10);
    set->Compose();
  }
  EXPECT_EQ(watch.count(), 0);
}

}  // namespace
}  // namespace kelvara
