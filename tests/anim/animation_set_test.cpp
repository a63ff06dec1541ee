// The animation set's choices, without GL: reading the list, the failure
// texts, and what each frame updates, picks and draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "support/composition_replay.h"
#include "anim/animation.h"
#include "anim/animation_set.h"
#include "common/format_text.h"
#include "common/last_error.h"
#include "common/random.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::ReplayComposition;
using testing::ReplayedFrame;
using testing::SteeredClock;

// Stands in for loading from disk: names starting with "bad" fail the way a
// folder without frames does; the others get one frame cell.
std::vector<std::string> g_loadedNames;
int FakeLoad(Animation* animation, const char* name) {
  g_loadedNames.push_back(name);
  if (std::string(name).rfind("bad", 0) == 0) {
    SetLastErrorText(FormatText("No frames found for %s animation.", name));
    return 0;
  }
  animation->frames->Append(NewFrameCell());
  return 1;
}

class FakeLoader : public FrameLoader {
 public:
  int LoadAnimation(Animation* animation, const char* name) override {
    return FakeLoad(animation, name);
  }
  int32_t LoadFrame(const char*, uint32_t*) override { return 0; }
};

TEST(AnimationSetLoad, ReadsTheListUpToTheFirstGapAndStopsAtAFailure) {
  const std::string longName(1000, 'n');
  const char* const kSettingsText = "Settings file missing or no animations to load.";
  struct Case {
    const char* lines;  // of section [Animations]; null: no settings.ini
    int result;
    const char* text;
    std::vector<std::string> loaded;
    uint32_t count;
  } cases[] = {
      {nullptr, 0, kSettingsText, {}, 0},
      {"anim1=\r\nanim2=b\r\n", 0, kSettingsText, {}, 0},
      {"anim2=b\r\n", 0, kSettingsText, {}, 0},
      // The first animation's own text is replaced by the settings message...
      {"anim1=bad1\r\nanim2=b\r\n", 0, kSettingsText, {"bad1"}, 0},
      // ...a later one's stays, and what loaded before it remains.
      {"anim1=a\r\nanim2=b\r\nanim3=bad3\r\nanim4=d\r\n",
       0,
       "No frames found for bad3 animation.",
       {"a", "b", "bad3"},
       2},
      {"anim1=a\r\nanim2=LONG\r\nanim4=d\r\n", 1, "An Error Occurred", {"a", longName}, 2},
      {"anim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=d\r\nanim5=e\r\n",
       1,
       "An Error Occurred",
       {"a", "b", "c", "d", "e"},
       5},
  };
  const std::filesystem::path previous = std::filesystem::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines ? c.lines : "no settings.ini");
    testing::TempFolder folder;
    std::filesystem::current_path(folder.path());
    if (c.lines) {
      std::string lines = c.lines;
      if (lines.find("LONG") != std::string::npos) lines.replace(lines.find("LONG"), 4, longName);
      folder.Write("settings.ini", "[Other]\r\nanim1=wrong\r\n[Animations]\r\n" + lines);
    }
    g_loadedNames.clear();
    SetLastErrorText("An Error Occurred");
    AnimationSet set;
    FakeLoader loader;
    EXPECT_EQ(set.LoadWith(loader), c.result);
    EXPECT_STREQ(GetLastErrorText(), c.text);
    EXPECT_EQ(g_loadedNames, c.loaded);
    EXPECT_EQ(set.animations->Count(), c.count);
    std::filesystem::current_path(previous);
  }
}

std::unique_ptr<AnimationSet> NewSet(int count) {
  auto set = std::make_unique<AnimationSet>();
  for (int i = 0; i < count; ++i) {
    auto* animation = new Animation;
    FakeLoad(animation, "x");
    set->animations->Append(animation);
  }
  return set;
}

class AnimationSetCompose : public ::testing::Test {
 protected:
  SteeredClock clock_{5000};
};

TEST_F(AnimationSetCompose, EmptySetShowsTheBoxAndDrawsNothing) {
  testing::MessageBoxRecorder boxes;
  AnimationSet set;
  SeedRandomWith(7);
  ComposedFrame frame = set.Compose();
  EXPECT_EQ(clock_.reads(), 1);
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

// Frame after frame from pinned seeds, with no animation timer due (the clock
// stands after the first frame): the layers, alphas, re-picks and tints are
// those the replay of the seed's draws gives. With fewer than four animations
// only what exists is drawn, from the same number of draws; a fifth is never
// drawn. With one animation every re-pick falls on the layer already shown,
// which still gets its new tint.
TEST_F(AnimationSetCompose, DrawsTheReplayedLayersAlphasAndTints) {
  for (int count = 1; count <= 5; ++count) {
    SCOPED_TRACE(count);
    std::unique_ptr<AnimationSet> set = NewSet(count);
    set->Compose();
    int picks = 0, repicksOfTheShown = 0;
    for (uint32_t seed = 1; seed < 3000; ++seed) {
      const ReplayedFrame expected = ReplayComposition(seed, static_cast<uint32_t>(count));
      const int afterReplay = RandomDraw();
      std::vector<float> tintsBefore;
      for (int a = 0; a < count; ++a) tintsBefore.push_back(set->animations->At(a)->TintColor()[0]);
      const int32_t shownBefore = set->MainIndex();
      SeedRandomWith(seed);
      const ComposedFrame frame = set->Compose();
      ASSERT_EQ(RandomDraw(), afterReplay) << seed;
      if (expected.pick >= 0) {
        ++picks;
        repicksOfTheShown += expected.pick == shownBefore;
        ASSERT_EQ(set->MainIndex(), expected.pick) << seed;
        const float* tint = set->animations->At(expected.pick)->TintColor();
        ASSERT_EQ(tint[0], expected.tint[0]) << seed;
        ASSERT_EQ(tint[1], expected.tint[1]) << seed;
        ASSERT_EQ(tint[2], expected.tint[2]) << seed;
      }
      for (int a = 0; a < count; ++a) {
        if (a != expected.pick) {
          ASSERT_EQ(set->animations->At(a)->TintColor()[0], tintsBefore[a]) << seed << " " << a;
        }
      }
      ASSERT_EQ(frame.main, set->animations->At(set->MainIndex())) << seed;
      ASSERT_NE(frame.main, nullptr);
      ASSERT_EQ(frame.mainAlpha, expected.mainAlpha) << seed;
      ASSERT_EQ(frame.overlay, count > 3 ? set->animations->At(3) : nullptr) << seed;
      if (count > 3) {
        ASSERT_EQ(frame.overlayAlpha, expected.overlayAlpha) << seed;
      }
    }
    EXPECT_GT(picks, 0);
    if (count == 1) {
      EXPECT_EQ(repicksOfTheShown, picks);
    }
  }
}

// Five animations: every one advances on every frame, from one clock reading,
// and nothing is allocated.
TEST_F(AnimationSetCompose, EveryAnimationAdvancesEachFrameOnOneClockReadingWithoutAllocating) {
  {
    // The counter itself sees both kinds of allocation.
    testing::AllocationWatch probe;
    void* volatile block = std::malloc(8);
    std::free(block);
    int* volatile cell = new int(1);
    delete cell;
    EXPECT_EQ(probe.count(), 2);
  }
  std::unique_ptr<AnimationSet> set = NewSet(5);
  testing::AllocationWatch watch;
  for (int i = 0; i < 2000; ++i) {
    clock_.Advance(600);  // beyond a frame even at the low speed of 2 per second
    set->Compose();
    ASSERT_EQ(clock_.reads(), i + 1);
    for (uint32_t a = 0; a < 5; ++a) {
      const Animation& animation = *set->animations->At(a);
      ASSERT_EQ(animation.NextFrameTime(),
                clock_.now() + static_cast<uint32_t>(1000.0 / animation.Fps()))
          << a;
    }
  }
  EXPECT_EQ(watch.count(), 0);
}

}  // namespace
}  // namespace kelvara
