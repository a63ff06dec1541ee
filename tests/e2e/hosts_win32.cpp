// The real plug-in driven the way other hosts drive it: Render from another
// thread, or from a new thread for every track, at the rate of the audio
// blocks and in bursts; Config before Init; sRate and nCh 0 at Init; the
// host's own window destroyed before Quit; the host's relative file names.
// Whatever the host does, frames are drawn, the user can still stop the
// run, Quit leaves nothing behind and no box appears but the described ones.
#include <windows.h>

#include <gtest/gtest.h>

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

const std::string kPlugin = Backslashed(KELVARA_PLUGIN_DLL);
const Box kFullscreenDeclined = {"Kelvara", "Run fullscreen?", "0x24", "no"};

int Count(const HostRun& run, const std::string& kind) {
  int count = 0;
  for (const LogEvent& event : run.events) count += event.event == kind;
  return count;
}

void ExpectCleanQuit(const HostRun& run) {
  EXPECT_NE(FindEvent(run, "quit"), nullptr);
  EXPECT_EQ(Field(run, "after-quit", "windows"), "0");
  EXPECT_EQ(Field(run, "after-quit", "gl-context"), "0");
}

// How many colours a capture holds: a black or single-colour window means
// nothing was drawn.
size_t Colours(const BgrImage& image) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    const uint8_t* p = &image.pixels[i];
    colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
  }
  return colours.size();
}

struct Mode {
  const char* name;
  std::vector<std::string> args;
  const char* frames;  // enough for three tracks of a second at 13 ms a call
};

// Every thread mode, each at a pace other hosts use: the player's own; one
// playback thread calling at the rate of 576-sample blocks; a new thread for
// every track, starting with a burst.
const Mode kModes[] = {
    {"same", {"--render-thread", "same"}, "60"},
    {"other", {"--render-thread", "other", "--render-every", "13"}, "120"},
    {"per-track",
     {"--render-thread", "per-track", "--track-seconds", "1", "--burst", "6", "--render-every",
      "13"},
     "240"},
};

class HostThreads : public ::testing::TestWithParam<Mode> {
 protected:
  HostRun Run(std::vector<std::string> args) {
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    args.push_back(kPlugin);
    return RunHost(args, work_.path(), 300);
  }
  TempFolder work_;
};

TEST_P(HostThreads, FramesAreDrawnAndChangeAndQuitIsClean) {
  work_.Write("track01.wav", "not really a track");
  const std::string early = work_.path() + "\\early.bmp";
  const std::string late = work_.path() + "\\late.bmp";
  HostRun run =
      Run({"--headless", "--config-first", "--no-format-at-init", "--relative-file", "track01.wav",
           "--frames", GetParam().frames, "--capture-mid", early, "--capture", late});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, kExitOk) << run.err;
  ASSERT_EQ(BoxesOf(run).size(), 2u) << "the configuration message and the question, nothing else";
  EXPECT_EQ(BoxesOf(run)[0].caption, "Configuration");
  EXPECT_EQ(BoxesOf(run)[0].style, "0x0");
  EXPECT_EQ(BoxesOf(run)[1], kFullscreenDeclined);
  EXPECT_EQ(Field(run, "format-at-init", "rate"), "0");
  EXPECT_EQ(Field(run, "format-at-init", "channels"), "0");
  EXPECT_EQ(Field(run, "init", "result"), "0");
  EXPECT_EQ(Field(run, "timing", "renders"), GetParam().frames);
  // The host's relative names resolve after Init as before it.
  EXPECT_EQ(Field(run, "directory", "kept"), "1");
  EXPECT_EQ(Field(run, "relative-file", "before-init"), "1");
  EXPECT_EQ(Field(run, "relative-file", "after-init"), "1");
  ExpectCleanQuit(run);
  const std::string mode = GetParam().name;
  const int threads = Count(run, "render-thread");
  if (mode == "same") {
    EXPECT_EQ(threads, 0);
  } else if (mode == "other") {
    EXPECT_EQ(threads, 1) << "one playback thread for the run";
  } else {
    EXPECT_GE(threads, 2) << "a new thread for every track";
  }

  BgrImage first, second;
  ASSERT_TRUE(ReadCapture(early, &first));
  ASSERT_TRUE(ReadCapture(late, &second));
  EXPECT_EQ(second.width, 640);
  EXPECT_EQ(second.height, 480);
  EXPECT_GT(Colours(first), 100u) << "the window is blank halfway";
  EXPECT_GT(Colours(second), 100u) << "the window is blank at the end";
  EXPECT_NE(first.pixels, second.pixels) << "the picture did not move";
}

TEST_P(HostThreads, EscapeStopsTheRun) {
  HostRun run = Run({"--answer", "no", "--frames", "100000", "--escape-after", "4"});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, kExitOk) << run.err;
  EXPECT_EQ(BoxesOf(run), std::vector<Box>{kFullscreenDeclined});
  EXPECT_EQ(Field(run, "stop", "reason"), "stop requested");
  ExpectCleanQuit(run);
}

TEST_P(HostThreads, TheCloseBoxStopsTheRun) {
  HostRun run = Run({"--answer", "no", "--frames", "100000", "--close-after", "4"});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, kExitOk) << run.err;
  EXPECT_EQ(BoxesOf(run), std::vector<Box>{kFullscreenDeclined});
  EXPECT_EQ(Field(run, "stop", "reason"), "stop requested");
  ExpectCleanQuit(run);
}

INSTANTIATE_TEST_SUITE_P(Modes, HostThreads, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& mode) {
                           std::string name = mode.param.name;
                           return name == "per-track" ? std::string("PerTrack") : name;
                         });

// A host that shuts down by closing its main window, the plug-in's parent,
// before it calls Quit: the plug-in's window goes with it, and Quit releases
// the rest without a word.
TEST(HostTearsDownFirst, QuitAfterTheParentWindowIsGoneShowsNoBox) {
  for (const char* mode : {"same", "per-track"}) {
    SCOPED_TRACE(mode);
    TempFolder work;
    HostRun run = RunHost({"--answer", "no", "--frames", "12", "--render-thread", mode,
                           "--track-seconds", "1", "--destroy-parent-first", kPlugin},
                          work.path(), 300);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    EXPECT_EQ(BoxesOf(run), std::vector<Box>{kFullscreenDeclined});
    EXPECT_EQ(Field(run, "parent-destroyed", "plugin-windows-left"), "0");
    ExpectCleanQuit(run);
  }
}

}  // namespace
}  // namespace vishost::testing

#endif  // KELVARA_PLUGIN_DLL
