// The real plug-in with sets larger than its memory budget, in both copies
// of the stand-in host (with and without the large-address flag). The sets
// are small stand-ins with [Memory] Budget set low so that they stream for
// real: textures are made and deleted while the animations play.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host_options.h"
#include "host_runner_win32.h"
#include "support/test_support.h"

#ifdef KELVARA_PLUGIN_DLL

namespace vishost::testing {
namespace {

using kelvara::testing::TempFolder;

const Box kFullscreenDeclined = {"Kelvara", "Run fullscreen?", "0x24", "no"};

// Four animations of `frames` 128 x 128 frames each, every frame a bright
// colour of its own, each animation at 25 frames a second so that both
// layers need a new frame at nearly every call.
class BigSet : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string plugins = work_.path() + "\\Plugins";
    CreateDirectoryA(plugins.c_str(), nullptr);
    CreateDirectoryA((plugins + "\\Kelvara").c_str(), nullptr);
    plugin_ = plugins + "\\zar_ovededa.dll";
    ASSERT_TRUE(CopyFileA(Backslashed(KELVARA_PLUGIN_DLL).c_str(), plugin_.c_str(), FALSE));
  }
  void MakeSet(int frames, const std::string& memory) {
    std::string list = "[Animations]\r\n";
    const char* names[] = {"red", "green", "blue", "top"};
    for (int a = 0; a < 4; ++a) {
      const std::string name = names[a];
      list += "anim" + std::to_string(a + 1) + "=" + name + "\r\n";
      for (int i = 1; i <= frames; ++i)
        Write("animations/" + name + "/" + name + std::to_string(i) + ".bmp", Frame(a, i));
      Write("animations/" + name + "/" + name + ".ini",
            "[FPS]\r\nLow=25\r\nNormal=25\r\nHigh=25\r\n[Animate]\r\nPauseChance=0\r\n");
    }
    Write("settings.ini", list + memory);
  }
  void Write(const std::string& relative, const std::string& bytes) {
    work_.Write("Plugins/Kelvara/" + relative, bytes);
  }
  static std::string Frame(int animation, int number) {
    BgrImage image;
    image.width = 128;
    image.height = 128;
    const uint8_t level = static_cast<uint8_t>(120 + (number * 37 + animation * 53) % 120);
    for (int i = 0; i < 128 * 128; ++i)
      image.pixels.insert(image.pixels.end(), {level, static_cast<uint8_t>(255 - level / 2), 200});
    std::vector<uint8_t> bytes = EncodeBmp24(image);
    return std::string(bytes.begin(), bytes.end());
  }
  HostRun Run(int frames, const std::string& exe = "") {
    capture_ = work_.path() + "\\shot.bmp";
    return RunHost({"--answer", "no", "--trace-pixels", "--capture", capture_, "--frames",
                    std::to_string(frames), plugin_},
                   work_.path(), 600, {}, exe);
  }
  // Every frame's centre pixel: drawn, and never black.
  static void ExpectNoBlackFrame(const HostRun& run, int frames) {
    int traced = 0;
    for (const LogEvent& event : run.events) {
      if (event.event != "pixel") continue;
      ++traced;
      const long rgb = std::strtol(event.fields.at("rgb").c_str(), nullptr, 0);
      EXPECT_GT(rgb, 0) << "frame " << event.fields.at("frame");
    }
    EXPECT_EQ(traced, frames);
  }
  // Every frame file has a colour of its own and the layers step at nearly
  // every call: a set whose frames stream shows many centre colours, one
  // whose series stopped at their first frames only the first few.
  static void ExpectFramesToChange(const HostRun& run, size_t atLeast) {
    std::set<std::string> colours;
    for (const LogEvent& event : run.events)
      if (event.event == "pixel") colours.insert(event.fields.at("rgb"));
    EXPECT_GE(colours.size(), atLeast);
  }
  static void ExpectCleanQuit(const HostRun& run) {
    EXPECT_NE(FindEvent(run, "quit"), nullptr);
    EXPECT_EQ(Field(run, "after-quit", "windows"), "0");
    EXPECT_EQ(Field(run, "after-quit", "gl-context"), "0");
  }
  // Where the first box whose caption is "Error" came: before Init returned
  // (while loading) or after (while playing); "none" without one.
  static std::string FirstErrorBox(const HostRun& run) {
    bool initDone = false;
    for (const LogEvent& event : run.events) {
      if (event.event == "init") initDone = true;
      if (event.event == "box" && event.fields.count("caption") &&
          event.fields.at("caption") == "Error")
        return initDone ? "playing" : "loading";
    }
    return "none";
  }
  // `animationFrames` per animation, `frames` rendered.
  void CheckStreamedRun(const std::string& exe, int animationFrames, int frames) {
    MakeSet(animationFrames, "[Memory]\r\nBudget=1\r\nMode=stream\r\n");
    const HostRun run = Run(frames, exe);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    EXPECT_EQ(BoxesOf(run), std::vector<Box>{kFullscreenDeclined});
    EXPECT_EQ(Field(run, "init", "result"), "0");
    ExpectNoBlackFrame(run, frames);
    ExpectFramesToChange(run, 3);
    ExpectCleanQuit(run);
    BgrImage image;
    ASSERT_TRUE(ReadCapture(capture_, &image));
    const auto brightest = *std::max_element(image.pixels.begin(), image.pixels.end());
    EXPECT_GT(brightest, 64);
  }

  TempFolder work_;
  std::string plugin_;
  std::string capture_;
};

// 96 frames of 85 KiB as textures in a budget of 1 MiB: at most a dozen are
// held, so frames are made and deleted all along.
TEST_F(BigSet, StreamsWithoutABlackFrame) {
  CheckStreamedRun("", 24, 40);
}

TEST_F(BigSet, StreamsWithoutABlackFrameInAHostWithoutTheLargeAddressFlag) {
  CheckStreamedRun(Vishost2GbExe(), 24, 40);
}

// The short run that machines running Windows programs only through an
// emulator make in every test run: 32 frames, a dozen held at a time, so
// that even ten rendered frames make and delete textures.
TEST_F(BigSet, StreamsAFewFramesWithoutABlackFrame) {
  CheckStreamedRun("", 8, 10);
}

// Without [Memory] a set that fits loads whole at Init, as it always did: a
// frame that does not decode shows the loader's box while loading. Streamed,
// the same frame shows the same box once, when it comes up, and the series
// ends there while the rest plays on.
TEST_F(BigSet, AnUnreadableFrameShowsTheLoaderBoxOnceWhenLoadedOrStreamed) {
  const Box kUnknown = {"Error", "Unknown DIB file format.", "0x0", "ok"};
  struct Case {
    const char* memory;
    const char* when;
  } cases[] = {{"", "loading"}, {"[Memory]\r\nBudget=1\r\nMode=stream\r\n", "playing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    MakeSet(6, c.memory);
    Write("animations/top/top3.bmp", "not a bitmap at all");
    const int kFrames = 60;
    const HostRun run = Run(kFrames);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    EXPECT_EQ(BoxesOf(run), (std::vector<Box>{kFullscreenDeclined, kUnknown}));
    EXPECT_EQ(FirstErrorBox(run), c.when);
    ExpectNoBlackFrame(run, kFrames);
    ExpectCleanQuit(run);
  }
}

// A frame larger than the budget cannot stream: Init's box names it, its
// size and the reason, not the settings file.
TEST_F(BigSet, AFrameLargerThanTheBudgetIsNamedInTheErrorBox) {
  MakeSet(2, "[Memory]\r\nBudget=1\r\n");
  BgrImage big;
  big.width = 1024;
  big.height = 1024;
  big.pixels.assign(static_cast<size_t>(3) * 1024 * 1024, 90);
  std::vector<uint8_t> bytes = EncodeBmp24(big);
  Write("animations/green/green2.bmp", std::string(bytes.begin(), bytes.end()));
  const HostRun run = Run(5);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, kExitInitFailed);
  EXPECT_EQ(BoxesOf(run),
            (std::vector<Box>{kFullscreenDeclined,
                              {"Error",
                               "Frame .\\animations\\green\\green2.bmp (1024 x 1024) needs 6 MiB, "
                               "more than the memory budget of 1 MiB.",
                               "0x30", "ok"}}));
  ExpectCleanQuit(run);
}

}  // namespace
}  // namespace vishost::testing

#endif  // KELVARA_PLUGIN_DLL
