// Streaming a set larger than its memory budget, without GL: the memory plan
// read from the frame headers, the [Memory] settings, the guess of what each
// layer shows next, and the texture cache with a fake loader standing in
// for GL.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/frame_streamer.h"
#include "anim/memory_budget.h"
#include "common/last_error.h"
#include "image/bitmap_loader.h"
#include "image/frame_series.h"
#include "support/bitmap_builder.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::TempFolder;

// Textures are numbers; paths listed in `missing` give no image, and once
// `failAbove` textures are alive every further upload fails as GL would.
class FakeLoader : public FrameLoader {
 public:
  int32_t LoadFrame(const char* fullPath, uint32_t* name) override {
    // Paths are kept as the data folder names them (".\\animations\\..."),
    // whatever folder the streamer reads them from.
    const std::string full = fullPath;
    const std::string folder = full.substr(0, full.find("\\animations\\"));
    folders.insert(folder);
    const std::string path = "." + full.substr(folder.size());
    ++calls[path];
    if (missing.count(path)) return 0;
    if (alwaysFail || live.size() >= failAbove) {
      SetLastErrorText("Frame could not be made a texture: out of memory.");
      return kTextureFailed;
    }
    *name = next++;
    live[*name] = path;
    return 1;
  }
  void Release(uint32_t name) override {
    EXPECT_EQ(live.erase(name), 1u) << "released twice or never made: " << name;
  }
  uint64_t Calls() const {
    uint64_t total = 0;
    for (const auto& [path, count] : calls) total += count;
    return total;
  }

  std::map<std::string, int> calls;
  std::set<std::string> folders;  // the folders frames were read from
  std::set<std::string> missing;
  std::map<uint32_t, std::string> live;
  size_t failAbove = SIZE_MAX;
  bool alwaysFail = false;
  uint32_t next = 1;
};

std::string FramePath(const std::string& name, int number) {
  return ".\\animations\\" + name + "\\" + name + std::to_string(number) + ".bmp";
}

// An animation stepping forward by hand, wrapping at the end.
std::unique_ptr<Animation> Playing(int32_t frame = 0) {
  auto animation = std::make_unique<Animation>();
  animation->SetDirection(PlaybackDirection::Forward);
  animation->SetSetting(kLoopChance, 1.0f);
  animation->SetSetting(kReverseChance, 0.0f);
  animation->SetFrame(frame);
  return animation;
}

bool Shown(const Animation& animation) {
  const uint32_t* cell = animation.frames->At(static_cast<uint32_t>(animation.Frame()));
  return cell && *cell != 0;
}

TEST(UpcomingFrames, FollowTheDirectionAndTheLikelierChoiceAtTheEnds) {
  struct Case {
    PlaybackDirection direction;
    int32_t frame;
    float loop, reverse;
    uint32_t count;
    std::vector<uint32_t> expected;
  } cases[] = {
      {Forward, 2, 1, 0, 10, {3, 4, 5}},  {Forward, 8, 1, 0, 10, {9, 0, 1}},  // wraps
      {Forward, 8, 0, 1, 10, {9, 7, 6}},  // turns back; 8 is shown already
      {Backward, 1, 1, 0, 10, {0, 9, 8}}, {Backward, 1, 0, 1, 10, {0, 2, 3}},
      {Random, 4, 1, 0, 10, {}},   // anything may come
      {Forward, 0, 1, 0, 2, {1}},  // a short series ends at the frame shown
      {Forward, 0, 1, 0, 1, {}},   // one frame: nothing else to show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.direction << " frame " << c.frame);
    Animation animation;
    for (uint32_t i = 0; i < c.count; ++i) animation.frames->Append(NewFrameCell());
    animation.SetDirection(c.direction);
    animation.SetFrame(c.frame);
    animation.SetSetting(kLoopChance, c.loop);
    animation.SetSetting(kReverseChance, c.reverse);
    uint32_t out[3];
    const uint32_t n = UpcomingFrames(animation, 3, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.expected);
  }
}

TEST(FrameStreamer, KeepsBothLayersShownWithinTheBudgetWhileTheyPlay) {
  FakeLoader loader;
  const uint64_t frameBytes = 1000;
  // Five textures, and room for making a frame beside them.
  FrameStreamer streamer(loader, (5 + FrameStreamer::kRoomForMaking) * frameBytes);
  auto main = Playing();
  auto overlay = Playing(7);
  ASSERT_TRUE(streamer.Add(main.get(), "a", std::vector<uint64_t>(30, frameBytes)));
  ASSERT_TRUE(streamer.Add(overlay.get(), "b", std::vector<uint64_t>(20, frameBytes)));
  EXPECT_EQ(main->FrameCount(), 30u);
  EXPECT_FALSE(Shown(*main));  // nothing is made before it is asked for

  for (int step = 0; step < 200; ++step) {
    SCOPED_TRACE(step);
    streamer.Prepare(main.get(), overlay.get());
    ASSERT_TRUE(Shown(*main));
    ASSERT_TRUE(Shown(*overlay));
    EXPECT_LE(streamer.stats().residentBytes, 5 * frameBytes);
    EXPECT_EQ(loader.live.size(), streamer.stats().residentCount);
    main->SetFrame((main->Frame() + 1) % 30);
    overlay->SetFrame((overlay->Frame() + 1) % 20);
  }
  // One step per frame for each layer: prefetching keeps ahead after the
  // first frame, so nothing more is made while drawing.
  EXPECT_EQ(streamer.stats().misses, 2u);
  EXPECT_GT(streamer.stats().evictions, 0u);
  EXPECT_LE(streamer.stats().peakBytes, 5 * frameBytes);
}

TEST(FrameStreamer, KeepsRoomForMakingTheLargestFrameAndStillShowsWhenTheBudgetHasNone) {
  // Small frames in one layer, large in the other: the room kept free is two
  // of the large, whichever layer the next frame comes from.
  const uint64_t small = 10, large = 100;
  for (uint64_t budget : {uint64_t{1000}, uint64_t{150}}) {
    SCOPED_TRACE(budget);
    // Room for the shown frames beside the room kept free.
    const bool roomy = budget >= small + large + 2 * large;
    FakeLoader loader;
    FrameStreamer streamer(loader, budget);
    auto main = Playing();
    auto overlay = Playing(2);
    ASSERT_TRUE(streamer.Add(main.get(), "s", std::vector<uint64_t>(40, small)));
    ASSERT_TRUE(streamer.Add(overlay.get(), "l", std::vector<uint64_t>(6, large)));
    for (int step = 0; step < 60; ++step) {
      streamer.Prepare(main.get(), overlay.get());
      ASSERT_TRUE(Shown(*main)) << step;
      ASSERT_TRUE(Shown(*overlay)) << step;
      if (roomy) {
        EXPECT_LE(streamer.stats().residentBytes + 2 * large, budget) << step;
      }
      main->SetFrame((main->Frame() + 1) % 40);
      overlay->SetFrame((overlay->Frame() + 1) % 6);
    }
    EXPECT_FALSE(streamer.failed());
    // With room, frames ahead are made before they are shown; without, only
    // the shown ones are held, each made as it comes up.
    EXPECT_EQ(streamer.stats().misses > 10, !roomy);
  }
}

TEST(FrameStreamer, AJumpIsMadeAtOnceAndTheOldestFramesGoFirst) {
  FakeLoader loader;
  FrameStreamer streamer(loader, (3 + FrameStreamer::kRoomForMaking) * 10);
  auto animation = Playing();
  animation->SetDirection(Random);  // no guess ahead
  ASSERT_TRUE(streamer.Add(animation.get(), "r", std::vector<uint64_t>(8, 10)));
  for (int32_t frame : {0, 5, 2, 5, 7}) {
    animation->SetFrame(frame);
    streamer.Prepare(animation.get(), nullptr);
    ASSERT_TRUE(Shown(*animation));
  }
  // 0 went first (least recently used); 5, used again, outlived 2's arrival.
  EXPECT_EQ(*animation->frames->At(0), 0u);
  EXPECT_NE(*animation->frames->At(5), 0u);
  EXPECT_NE(*animation->frames->At(7), 0u);
  EXPECT_EQ(streamer.stats().misses, 4u);  // 0, 5, 2, 7; the second 5 was there
  EXPECT_EQ(loader.calls[FramePath("r", 6)], 1);
}

TEST(FrameStreamer, AFrameWithoutImageEndsTheSeriesOnceAndPlayGoesOn) {
  FakeLoader loader;
  loader.missing.insert(FramePath("s", 6));  // frame index 5
  FrameStreamer streamer(loader, 1000);
  auto animation = Playing();
  ASSERT_TRUE(streamer.Add(animation.get(), "s", std::vector<uint64_t>(10, 10)));
  for (int step = 0; step < 60; ++step) {
    streamer.Prepare(animation.get(), nullptr);
    ASSERT_TRUE(Shown(*animation)) << step;
    animation->SetFrame((animation->Frame() + 1) % static_cast<int32_t>(animation->FrameCount()));
  }
  EXPECT_EQ(animation->FrameCount(), 5u);
  EXPECT_EQ(loader.calls[FramePath("s", 6)], 1);  // asked once, never again
  EXPECT_EQ(loader.calls.count(FramePath("s", 7)), 0u);
  EXPECT_FALSE(streamer.failed());
}

TEST(FrameStreamer, TheCurrentFrameMissingMovesTheLayerBackToTheLastFrameBeforeIt) {
  FakeLoader loader;
  loader.missing.insert(FramePath("t", 4));
  FrameStreamer streamer(loader, 1000);
  auto animation = Playing(6);
  animation->SetDirection(Random);
  ASSERT_TRUE(streamer.Add(animation.get(), "t", std::vector<uint64_t>(8, 10)));
  // Frame 7 (index 6) loads; a jump to index 3 finds no image there.
  streamer.Prepare(animation.get(), nullptr);
  animation->SetFrame(3);
  streamer.Prepare(animation.get(), nullptr);
  EXPECT_EQ(animation->FrameCount(), 3u);
  EXPECT_EQ(animation->Frame(), 2);
  EXPECT_TRUE(Shown(*animation));
  EXPECT_EQ(loader.live.size(), 1u);  // frame 7's texture went with the series end
}

TEST(FrameStreamer, ARemovedAnimationGivesBackItsTexturesAndIsForgotten) {
  FakeLoader loader;
  FrameStreamer streamer(loader, 1000);
  auto kept = Playing();
  auto removed = Playing();
  ASSERT_TRUE(streamer.Add(kept.get(), "k", std::vector<uint64_t>(4, 10)));
  ASSERT_TRUE(streamer.Add(removed.get(), "r", std::vector<uint64_t>(4, 10)));
  streamer.Prepare(kept.get(), removed.get());
  const size_t before = loader.live.size();
  streamer.Remove(removed.get());
  EXPECT_LT(loader.live.size(), before);
  for (const auto& [name, path] : loader.live) EXPECT_EQ(path.find("\\r\\"), std::string::npos);
  EXPECT_EQ(streamer.stats().residentCount, loader.live.size());
  EXPECT_EQ(streamer.Fetch(removed.get(), 1), 0);  // no longer streamed
  EXPECT_EQ(streamer.Fetch(kept.get(), 1), 1);
}

TEST(FrameStreamer, ASeriesEndMetAheadStillLeavesTheLayerShown) {
  FakeLoader loader;
  loader.missing.insert(FramePath("w", 2));  // index 1, met after the wrap
  FrameStreamer streamer(loader, 1000);
  auto animation = Playing(7);
  ASSERT_TRUE(streamer.Add(animation.get(), "w", std::vector<uint64_t>(9, 10)));
  // The first frame prefetches 8 and 0 (two a frame), the second meets 1.
  streamer.Prepare(animation.get(), nullptr);
  EXPECT_EQ(animation->FrameCount(), 9u);
  streamer.Prepare(animation.get(), nullptr);
  EXPECT_EQ(animation->FrameCount(), 1u);
  EXPECT_EQ(animation->Frame(), 0);
  EXPECT_TRUE(Shown(*animation));
}

TEST(FrameStreamer, OutOfTextureMemoryReleasesTheRestAndTriesOnceMore) {
  FakeLoader loader;
  loader.failAbove = 2;  // the driver holds two textures, whatever the budget says
  FrameStreamer streamer(loader, 1000);
  auto main = Playing();
  auto overlay = Playing(3);
  ASSERT_TRUE(streamer.Add(main.get(), "a", std::vector<uint64_t>(10, 10)));
  ASSERT_TRUE(streamer.Add(overlay.get(), "b", std::vector<uint64_t>(10, 10)));
  testing::MessageBoxRecorder boxes;
  for (int step = 0; step < 20; ++step) {
    streamer.Prepare(main.get(), overlay.get());
    ASSERT_TRUE(Shown(*main)) << step;
    ASSERT_TRUE(Shown(*overlay)) << step;
    main->SetFrame((main->Frame() + 1) % 10);
    overlay->SetFrame((overlay->Frame() + 1) % 10);
  }
  EXPECT_FALSE(streamer.failed());
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(FrameStreamer, ATextureThatCannotBeMadeIsReportedOnceAndNothingMoreIsUploaded) {
  FakeLoader loader;
  FrameStreamer streamer(loader, 1000);
  auto main = Playing();
  auto overlay = Playing();
  ASSERT_TRUE(streamer.Add(main.get(), "a", std::vector<uint64_t>(10, 10)));
  ASSERT_TRUE(streamer.Add(overlay.get(), "b", std::vector<uint64_t>(10, 10)));
  streamer.Prepare(main.get(), overlay.get());
  loader.alwaysFail = true;
  testing::MessageBoxRecorder boxes;
  uint64_t callsAfterFailure = 0;
  for (int step = 0; step < 30; ++step) {
    main->SetFrame((main->Frame() + 1) % 10);
    overlay->SetFrame((overlay->Frame() + 1) % 10);
    const bool before = streamer.failed();
    streamer.Prepare(main.get(), overlay.get());
    if (!before && streamer.failed()) callsAfterFailure = loader.Calls();
  }
  EXPECT_TRUE(streamer.failed());
  EXPECT_EQ(loader.Calls(), callsAfterFailure);  // no blind uploads after the failure
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Frame could not be made a texture: out of memory.");
  EXPECT_EQ(boxes.boxes()[0].caption, "Error");
  EXPECT_EQ(boxes.boxes()[0].style, 0u);
  EXPECT_EQ(streamer.Fetch(main.get(), 9), kTextureFailed);
}

TEST(MemorySettings, ReadsBudgetAndModeAndFallsBackOnBadValues) {
  struct Case {
    const char* section;
    uint32_t budget;
    MemoryMode mode;
  } cases[] = {
      {"", kDefaultMemoryBudgetMiB, MemoryMode::kAuto},
      {"[Memory]\r\nBudget=100\r\nMode=stream\r\n", 100, MemoryMode::kStream},
      {"[memory]\r\nbudget= 64 \r\nMODE=PreLoad\r\n", 64, MemoryMode::kPreload},
      {"[Memory]\r\nBudget=3072\r\nMode=auto\r\n", 3072, MemoryMode::kAuto},
      {"[Memory]\r\nBudget=1\r\n", 1, MemoryMode::kAuto},
      {"[Memory]\r\nBudget=lots\r\nMode=sometimes\r\n", kDefaultMemoryBudgetMiB, MemoryMode::kAuto},
      {"[Memory]\r\nBudget=0\r\nMode=3\r\n", kDefaultMemoryBudgetMiB, MemoryMode::kAuto},
      {"[Memory]\r\nBudget=-5\r\nMode=-1\r\n", kDefaultMemoryBudgetMiB, MemoryMode::kAuto},
      {"[Memory]\r\nBudget=3073\r\nMode=1.5\r\n", kDefaultMemoryBudgetMiB, MemoryMode::kAuto},
      {"[Memory]\r\nBudget=12.5\r\nMode=2x\r\n", kDefaultMemoryBudgetMiB, MemoryMode::kAuto},
      {"[Memory]\r\nBudget=100 MiB\r\n", kDefaultMemoryBudgetMiB, MemoryMode::kAuto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    TempFolder folder;
    const std::string path = folder.Write("settings.ini", c.section);
    const MemorySettings settings = ReadMemorySettings(path.c_str());
    EXPECT_EQ(settings.budgetMiB, c.budget);
    EXPECT_EQ(settings.mode, c.mode);
  }
  EXPECT_STREQ(MemoryModeName(MemoryMode::kAuto), "auto");
  EXPECT_STREQ(MemoryModeName(MemoryMode::kPreload), "preload");
  EXPECT_STREQ(MemoryModeName(MemoryMode::kStream), "stream");
}

// A data folder with animations of `frames` 8 x 8 frames each, and an
// optional [Memory] section.
class PlannedFolder : public ::testing::Test {
 protected:
  void Make(const std::vector<std::pair<std::string, int>>& animations,
            const std::string& memory = "") {
    std::string list = "[Animations]\r\n";
    int n = 1;
    for (const auto& [name, frames] : animations) {
      list += "anim" + std::to_string(n++) + "=" + name + "\r\n";
      for (int i = 1; i <= frames; ++i)
        folder_.Write("animations/" + name + "/" + name + std::to_string(i) + ".bmp",
                      testing::PatternBitmap(8, 8, 24));
    }
    folder_.Write("settings.ini", list + memory);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
  }
  void TearDown() override {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
  }
  SetMemoryPlan Plan() { return PlanSetMemory(ReadMemorySettings(kSettingsPath)); }

  TempFolder folder_;
  std::filesystem::path previous_;
};

TEST_F(PlannedFolder, AddsUpTheFramesAndPreloadsWhatFits) {
  Make({{"a", 3}, {"b", 2}});
  const SetMemoryPlan plan = Plan();
  EXPECT_TRUE(plan.error.empty());
  ASSERT_EQ(plan.animations.size(), 2u);
  EXPECT_EQ(plan.animations[0].frameBytes.size(), 3u);
  EXPECT_EQ(plan.animations[1].frameBytes.size(), 2u);
  EXPECT_EQ(FrameTextureBytes(8, 8), 341u);   // 8 x 8 x 4 x 4/3
  EXPECT_EQ(FrameTextureBytes(8, -8), 341u);  // a bottom-up picture's height
  // Other sides count as the powers of two GLU scales them to.
  EXPECT_EQ(FrameTextureBytes(300, 200), 256u * 256 * 16 / 3);
  EXPECT_EQ(FrameTextureBytes(768, 500), 1024u * 512 * 16 / 3);
  EXPECT_EQ(FrameTextureBytes(100, 1), 128u * 16 / 3);
  EXPECT_EQ(plan.totalBytes, 5u * 341u);
  EXPECT_EQ(plan.budgetBytes, uint64_t{kDefaultMemoryBudgetMiB} << 20);
  EXPECT_FALSE(plan.stream);
}

TEST_F(PlannedFolder, StreamsWhatDoesNotFitOrWhatTheSettingsAskToStream) {
  struct Case {
    const char* memory;
    bool stream;
  } cases[] = {
      {"[Memory]\r\nMode=stream\r\n", true},
      {"[Memory]\r\nMode=preload\r\nBudget=1\r\n", false},
  };
  Make({{"a", 3}});
  for (const Case& c : cases) {
    folder_.Write("settings.ini", std::string("[Animations]\r\nanim1=a\r\n") + c.memory);
    EXPECT_EQ(Plan().stream, c.stream) << c.memory;
  }
  // Over a budget of 1 MiB: four 256 x 256 frames need 1.33 MiB as textures.
  for (int i = 1; i <= 4; ++i)
    folder_.Write("animations/big/big" + std::to_string(i) + ".bmp",
                  testing::PatternBitmap(256, 256, 8));
  folder_.Write("settings.ini", "[Animations]\r\nanim1=big\r\n[Memory]\r\nBudget=1\r\n");
  const SetMemoryPlan plan = Plan();
  EXPECT_TRUE(plan.error.empty()) << plan.error;
  EXPECT_EQ(plan.totalBytes, 4u * FrameTextureBytes(256, 256));
  EXPECT_TRUE(plan.stream);
}

TEST_F(PlannedFolder, AFrameLargerThanTheBudgetIsNamedWithItsSize) {
  Make({{"a", 1}});
  folder_.Write("animations/big/big1.bmp", testing::PatternBitmap(1024, 1024, 8));
  folder_.Write("settings.ini", "[Animations]\r\nanim1=a\r\nanim2=big\r\n[Memory]\r\nBudget=1\r\n");
  const SetMemoryPlan plan = Plan();
  EXPECT_EQ(plan.error,
            "Frame .\\animations\\big\\big1.bmp (1024 x 1024) needs 6 MiB, more than the memory "
            "budget of 1 MiB.");
  // The same set preloads, budget or not, when the settings say so.
  folder_.Write("settings.ini",
                "[Animations]\r\nanim1=a\r\nanim2=big\r\n[Memory]\r\nBudget="
                "1\r\nMode=preload\r\n");
  EXPECT_TRUE(Plan().error.empty());
}

TEST_F(PlannedFolder, TheWalkStopsWhereTheLoaderWould) {
  Make({{"a", 4}});
  folder_.Write("animations/a/a3.bmp", "not a bitmap");
  const SetMemoryPlan plan = Plan();
  ASSERT_EQ(plan.animations.size(), 1u);
  // The bad file stays, taking nothing, for the loader to report it.
  EXPECT_EQ(plan.animations[0].frameBytes, (std::vector<uint64_t>{341, 341, 0}));
}

// The loader of these tests: preloading gives one cell per listed animation,
// streaming makes fake textures.
class CountingLoader : public FakeLoader {
 public:
  int LoadAnimation(Animation* animation, const char*) override {
    ++loads;
    animation->frames->Append(NewFrameCell());
    *animation->frames->At(0) = 99;
    return 1;
  }
  int loads = 0;
};

TEST_F(PlannedFolder, ASetThatFitsIsPreloadedAndOneThatDoesNotStreamsFromItsFirstFrames) {
  Make({{"a", 3}, {"b", 4}, {"c", 2}, {"d", 5}});
  CountingLoader loader;
  {
    AnimationSet set;
    ASSERT_EQ(set.LoadPlanned(Plan(), loader), 1);
    EXPECT_EQ(loader.loads, 4);
    EXPECT_EQ(set.Streamer(), nullptr);
    EXPECT_TRUE(loader.calls.empty());
  }
  folder_.Write("settings.ini",
                "[Animations]\r\nanim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=d\r\n"
                "[Memory]\r\nMode=stream\r\n");
  AnimationSet set;
  ASSERT_EQ(set.LoadPlanned(Plan(), loader), 1);
  EXPECT_EQ(loader.loads, 4);
  ASSERT_NE(set.Streamer(), nullptr);
  ASSERT_EQ(set.animations->Count(), 4u);
  const uint32_t counts[] = {3, 4, 2, 5};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(set.animations->At(i)->FrameCount(), counts[i]);
    EXPECT_TRUE(Shown(*set.animations->At(i)));
  }
  EXPECT_EQ(loader.live.size(), 4u);  // the first frame of each, no more
  testing::SteeredClock clock(1000);
  for (int step = 0; step < 400; ++step) {
    clock.Advance(25);
    const ComposedFrame frame = set.Compose();
    set.PrepareLayers(frame);
    ASSERT_TRUE(Shown(*frame.main)) << step;
    ASSERT_TRUE(Shown(*frame.overlay)) << step;
  }
}

// Init leaves the data folder before the first frame is drawn (the host's
// working directory is its own): streamed frames are still read from the
// data folder, by its full path, and every series keeps all its frames.
TEST_F(PlannedFolder, StreamedFramesComeFromTheDataFolderWhateverTheWorkingDirectory) {
  Make({{"a", 4}, {"b", 4}, {"c", 4}, {"d", 4}}, "[Memory]\r\nMode=stream\r\nBudget=1\r\n");
  class DiskLoader : public FrameLoader {
   public:
    int32_t LoadFrame(const char* path, uint32_t* name) override {
      paths.insert(path);
      RgbImage* image = LoadBitmapIfPresent(path);
      if (!image) return 0;
      FreeRgbImage(image);
      *name = next++;
      return 1;
    }
    std::set<std::string> paths;
    uint32_t next = 1;
  } loader;
  AnimationSet set;
  ASSERT_EQ(set.LoadPlanned(Plan(), loader), 1);
  ASSERT_NE(set.Streamer(), nullptr);
  TempFolder elsewhere;
  std::filesystem::current_path(elsewhere.path());
  testing::SteeredClock clock(1000);
  for (int step = 0; step < 200; ++step) {
    clock.Advance(25);
    const ComposedFrame frame = set.Compose();
    set.PrepareLayers(frame);
    ASSERT_TRUE(Shown(*frame.main)) << step;
    ASSERT_TRUE(Shown(*frame.overlay)) << step;
  }
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(set.animations->At(i)->FrameCount(), 4u) << i;
  EXPECT_GT(loader.paths.size(), 8u);  // more than the first frames
  for (const std::string& path : loader.paths) {
    const size_t end = path.find("\\animations\\");
    ASSERT_NE(end, std::string::npos) << path;
    std::error_code failure;
    EXPECT_TRUE(std::filesystem::equivalent(path.substr(0, end), folder_.path(), failure)) << path;
  }
}

TEST(FrameStreamerPaths, FramesAreNamedFromTheGivenFolder) {
  FakeLoader loader;
  for (const char* folder : {"", "C:\\Data\\Kelvara", "C:\\Data\\Kelvara\\", "/srv/kelvara/"}) {
    SCOPED_TRACE(folder);
    loader.folders.clear();
    FrameStreamer streamer(loader, 1000, folder);
    auto animation = Playing();
    ASSERT_TRUE(streamer.Add(animation.get(), "x", std::vector<uint64_t>(2, 10)));
    ASSERT_EQ(streamer.Fetch(animation.get(), 1), 1);
    std::string expected = *folder ? folder : ".";
    while (expected.size() > 1 && (expected.back() == '\\' || expected.back() == '/'))
      expected.pop_back();
    EXPECT_EQ(loader.folders, std::set<std::string>{expected});
    streamer.Remove(animation.get());
  }
  EXPECT_EQ(loader.calls[FramePath("x", 2)], 4);
}

TEST_F(PlannedFolder, StreamedLoadFailuresKeepTheirOwnTexts) {
  Make({{"a", 2}, {"b", 2}}, "[Memory]\r\nMode=stream\r\n");
  CountingLoader loader;
  loader.missing.insert(FramePath("b", 1));
  {
    AnimationSet set;
    EXPECT_EQ(set.LoadPlanned(Plan(), loader), 0);
    EXPECT_STREQ(GetLastErrorText(), "No frames found for b animation.");
  }
  loader.missing.clear();
  loader.alwaysFail = true;
  AnimationSet set;
  EXPECT_EQ(set.LoadPlanned(Plan(), loader), 0);
  // Not the settings message: the first animation failed for its texture.
  EXPECT_STREQ(GetLastErrorText(), "Frame could not be made a texture: out of memory.");
}

TEST_F(PlannedFolder, APlanErrorFailsTheLoadWithItsText) {
  Make({{"a", 1}});
  folder_.Write("animations/a/a2.bmp", testing::PatternBitmap(1024, 1024, 8));
  folder_.Write("settings.ini", "[Animations]\r\nanim1=a\r\n[Memory]\r\nBudget=1\r\n");
  CountingLoader loader;
  AnimationSet set;
  EXPECT_EQ(set.LoadPlanned(Plan(), loader), 0);
  EXPECT_STREQ(GetLastErrorText(),
               "Frame .\\animations\\a\\a2.bmp (1024 x 1024) needs 6 MiB, more than the memory "
               "budget of 1 MiB.");
  EXPECT_EQ(loader.loads, 0);
  EXPECT_TRUE(loader.calls.empty());
}

// A frame loader that fails to make a texture of frame 2: the load stops
// there and its text stands, even for the first animation.
class FailingSecondFrame : public FrameLoader {
 public:
  int32_t LoadFrame(const char* path, uint32_t* cell) override {
    ++frames;
    if (std::string(path).find("2.bmp") != std::string::npos) {
      SetLastErrorText("Frame 2 could not be made a texture: out of memory.");
      return kTextureFailed;
    }
    *cell = 7;
    return 1;
  }
  int frames = 0;
};

TEST_F(PlannedFolder, APreloadedTextureFailureStopsTheLoadWithoutBlamingTheSettings) {
  Make({{"a", 4}, {"b", 1}});
  FailingSecondFrame loader;
  AnimationSet set;
  EXPECT_EQ(set.LoadWith(loader), 0);
  EXPECT_EQ(loader.frames, 2);  // no upload after the failed one
  EXPECT_STREQ(GetLastErrorText(), "Frame 2 could not be made a texture: out of memory.");
  EXPECT_EQ(set.animations->Count(), 0u);
}

}  // namespace
}  // namespace kelvara
