// vishost against small fake plug-ins: the calling order and thread, the
// answered boxes, the capture, and a clear failure for each broken plug-in.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "host_options.h"
#include "host_runner_win32.h"
#include "support/test_support.h"

namespace vishost::testing {
namespace {

using kelvara::testing::TempFolder;

// Parses the report the fake plug-in writes: each line is split at its first '=', so a value may
// itself hold '=', lines without one are skipped and a repeated key keeps its last value. A report
// that was never written reads as empty, which the configuration test depends on.
std::map<std::string, std::string> ReadReport(const std::string& path) {
  std::map<std::string, std::string> report;
  std::istringstream lines(ReadWholeFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return report;
}

// Pairs the host's own outcome with what the fake plug-in recorded about how it was driven.
struct FakeRun {
  HostRun run;
  std::map<std::string, std::string> report;
};

// The fake's DLL path is appended after the given options. The report path reaches the fake
// through VISHOST_FAKE_REPORT, and the report is read only after the host has exited or been
// killed at 120 seconds.
FakeRun RunFake(const TempFolder& work, const std::string& behaviour,
                std::vector<std::string> args) {
  // Absolute and inside this test's own folder, so every run writes a fresh report wherever the
  // working directory ends up.
  std::string report = work.path() + "\\report.txt";
  args.push_back(FakePlugin(behaviour));
  FakeRun fake;
  fake.run = RunHost(args, work.path(), 120, {"VISHOST_FAKE_REPORT=" + report});
  fake.report = ReadReport(report);
  return fake;
}

// Counts the capture's pixels of one exact colour (blue, green, red).
int CountColour(const BgrImage& image, int x0, int x1, uint8_t b, uint8_t g, uint8_t r) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Pixels run row by row at three bytes each. For example, x = 160, y = 1 in a 320-wide
      // capture starts at (1 * 320 + 160) * 3 = 1440. Columns run from x0 inclusive to x1
      // exclusive.
      const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
      count += p[0] == b && p[1] == g && p[2] == r;
    }
  }
  return count;
}

TEST(HostWithFakes, RunsThePlugInOnOneThreadAnswersItsBoxesAndCapturesItsWindow) {
  // The same run is checked once per answer, because the answer decides the colour of the right
  // half.
  for (const char* answer : {"yes", "no"}) {
    SCOPED_TRACE(answer);
    TempFolder work;
    // Relative: the host must place it before the plug-in moves the working
    // directory.
    FakeRun fake =
        RunFake(work, "draws", {"--answer", answer, "--frames", "20", "--capture", "shot.bmp"});
    const HostRun& run = fake.run;
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    // Boxes are in the order shown: the question first, then the starting message, each with its
    // style as logged and the answer the host gave.
    EXPECT_EQ(BoxesOf(run), (std::vector<Box>{
                                {"Fake", "Draw the right half blue?", "0x24", answer},
                                {"Fake", "Fake plug-in starting.", "0x40", "ok"},
                            }));
    // What the plug-in saw: Init, every Render and Quit on one thread, the
    // host's window as parent, its own instance, data that moves.
    EXPECT_EQ(fake.report["renders"], "20");
    EXPECT_EQ(fake.report["quits"], "1");
    EXPECT_EQ(fake.report["render_thread_mismatches"], "0");
    EXPECT_EQ(fake.report["init_thread"], fake.report["quit_thread"]);
    EXPECT_EQ(fake.report["init_thread"], fake.report["render_thread"]);
    EXPECT_EQ(fake.report["parent_is_window"], "1");
    EXPECT_EQ(fake.report["instance_matches"], "1");
    // Twenty renders give nineteen chances for the data to differ from the previous call; 19 means
    // it differed every time.
    EXPECT_EQ(fake.report["waveform_changes"], "19");
    EXPECT_EQ(fake.report["right_blue"], std::string(answer) == "yes" ? "1" : "0");

    // Pins the full calling order, including the two boxes before init and the after-quit check
    // that follows quit.
    EXPECT_EQ(EventKinds(run),
              (std::vector<std::string>{"plugin", "header", "module", "display", "box", "box",
                                        "init", "display", "display", "stop", "capture", "quit",
                                        "after-quit", "display", "timing", "exit"}));
    EXPECT_EQ(FindEvent(run, "init")->fields.at("result"), "0");
    EXPECT_EQ(FindEvent(run, "after-quit")->fields.at("windows"), "0");
    EXPECT_EQ(FindEvent(run, "after-quit")->fields.at("gl-context"), "0");
    EXPECT_EQ(FindEvent(run, "timing")->fields.at("renders"), "20");
    EXPECT_NE(run.out.find("20 Render calls, median"), std::string::npos) << run.out;

    // The fake draws a red left half and a blue (Yes) or green (No) right half.
    BgrImage image;
    ASSERT_TRUE(ReadCapture(work.path() + "\\shot.bmp", &image));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);
    // Colour is given as blue, green, red, so 0, 0, 255 is pure red. 160 * 240 = 38400 is every
    // pixel of the left half.
    EXPECT_EQ(CountColour(image, 0, 160, 0, 0, 255), 160 * 240);
    if (std::string(answer) == "yes") {
      EXPECT_EQ(CountColour(image, 160, 320, 255, 0, 0), 160 * 240);
    } else {
      EXPECT_EQ(CountColour(image, 160, 320, 0, 255, 0), 160 * 240);
    }
  }
}

// Each case closes its window at the fourth frame. The renders must reach at least 4 and stay
// under the case's ceiling, which is tight for the plug-in's window and loose for the host's.
TEST(HostWithFakes, ClosingEitherWindowEndsTheRunWithQuit) {
  // The plug-in's own window is closed on the visualisation thread, so the
  // host stops right after that frame; the host window is served by the main
  // thread and the request reaches the render loop a few frames later at
  // most. Without either the run would go on until the test's time limit.
  struct Case {
    const char* variable;
    const char* reason;
    int maxRenders;
  } cases[] = {{"VISHOST_FAKE_CLOSE_OWN_AT=4", "the plug-in's window was closed", 4},
               {"VISHOST_FAKE_CLOSE_HOST_AT=4", "the host window was closed", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    TempFolder work;
    std::string report = work.path() + "\\report.txt";
    HostRun run = RunHost({"--answer", "no", FakePlugin("draws")}, work.path(), 120,
                          {c.variable, "VISHOST_FAKE_REPORT=" + report});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    const LogEvent* request = FindEvent(run, "stop-request");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->fields.at("reason"), c.reason);
    EXPECT_EQ(FindEvent(run, "stop")->fields.at("reason"), "stop requested");
    std::map<std::string, std::string> seen = ReadReport(report);
    // The close happens at frame 4, so fewer renders would mean the stop came before the close.
    EXPECT_GE(std::stoi(seen["renders"]), 4);
    EXPECT_LE(std::stoi(seen["renders"]), c.maxRenders);
    EXPECT_EQ(seen["quits"], "1");
  }
}

TEST(HostWithFakes, ConfigShowsTheConfigurationBoxAndRunsNothingElse) {
  TempFolder work;
  FakeRun fake = RunFake(work, "draws", {"--config", "--headless"});
  EXPECT_EQ(fake.run.exitCode, kExitOk) << fake.run.err;
  EXPECT_EQ(
      BoxesOf(fake.run),
      (std::vector<Box>{{"Configuration", "Fake configuration.\nNothing to set.", "0x0", "ok"}}));
  // Configuration must run without Init; the config event proves the configuration step ran
  // instead.
  EXPECT_EQ(FindEvent(fake.run, "init"), nullptr);
  EXPECT_NE(FindEvent(fake.run, "config"), nullptr);
  // An empty report means the fake recorded nothing at all, Quit included.
  EXPECT_TRUE(fake.report.empty()) << "Quit must not run without Init";
}

TEST(HostWithFakes, FailedInitIsReportedAndStillFollowedByQuit) {
  TempFolder work;
  FakeRun fake = RunFake(work, "init_fails", {"--headless", "--frames", "5"});
  EXPECT_EQ(fake.run.exitCode, kExitInitFailed);
  EXPECT_EQ(fake.run.err, "vishost: plug-in Init failed (returned 1)\n");
  EXPECT_EQ(fake.report["renders"], "0");
  EXPECT_EQ(fake.report["quits"], "1");
  std::vector<std::string> kinds = EventKinds(fake.run);
  // Skips the four events every run logs before Init. The rest shows that Quit still follows a
  // failed Init, with no render in between.
  EXPECT_EQ(std::vector<std::string>(kinds.begin() + 4, kinds.end()),
            (std::vector<std::string>{"init", "quit", "after-quit", "display", "timing", "error",
                                      "exit"}));
}

TEST(HostWithFakes, RenderAskingToStopEndsTheRunWithQuit) {
  TempFolder work;
  FakeRun fake = RunFake(work, "render_stops", {"--answer", "no", "--frames", "50"});
  EXPECT_EQ(fake.run.exitCode, kExitRenderStopped);
  // Stopping at call 3 must also leave exactly three renders on the plug-in's side, followed by
  // one Quit.
  EXPECT_EQ(fake.run.err, "vishost: plug-in Render returned 1 at call 3; stopping\n");
  EXPECT_EQ(fake.report["renders"], "3");
  EXPECT_EQ(fake.report["quits"], "1");
}

// Each case fails at a different stage: a DLL lacking the entry point, a header that yields no
// module, a file that is not a library, and a path that does not exist.
TEST(HostWithFakes, PlugInsThatCannotBeDrivenAreRefusedClearly) {
  TempFolder work;
  std::string notDll = work.Write("notes.dll", "this is not a library\n");
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {FakePlugin("no_export"),
       "is not a visualisation plug-in: it does not export "
       "winampVisGetHeader"},
      {FakePlugin("no_module"), "returned no module from GetModule(0)"},
      {notDll, "cannot load plug-in"},
      {work.path() + "\\missing.dll", "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HostRun run = RunHost({"--headless", c.path}, work.path(), 60);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kExitLoadFailed);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // rfind with position 0 only matches at the start, so this checks the message begins with the
    // host's prefix.
    EXPECT_EQ(run.err.rfind("vishost: ", 0), 0u) << run.err;
    EXPECT_EQ(FindEvent(run, "init"), nullptr);
  }
}

TEST(HostWithFakes, AStuckPlugInEndsInATimeoutNotAHang) {
  TempFolder work;
  // The host's own eight-second limit must fire well before the test's 120-second kill, so the run
  // ends with the host's timeout code rather than a forced termination.
  FakeRun fake = RunFake(work, "hangs", {"--answer", "no", "--timeout", "8"});
  ASSERT_FALSE(fake.run.timedOut);
  EXPECT_EQ(fake.run.exitCode, kExitTimedOut);
  EXPECT_EQ(fake.run.err, "vishost: the plug-in did not finish within 8 seconds\n");
}

TEST(HostWithFakes, CommandLineMistakesPrintTheUsage) {
  TempFolder work;
  HostRun run = RunHost({"--answer", "perhaps", FakePlugin("draws")}, work.path(), 60);
  EXPECT_EQ(run.exitCode, kExitUsage);
  // A prefix check: the error line comes first and the usage text follows it directly.
  EXPECT_EQ(
      run.err.rfind("vishost: --answer takes yes, no, ok or cancel, not 'perhaps'\nusage:", 0), 0u)
      << run.err;
}

}  // namespace
}  // namespace vishost::testing
