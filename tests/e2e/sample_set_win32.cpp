// The real plug-in, zar_ovededa.dll, in the stand-in host: the sample set
// plays, full screen switches the display and gives it back, and broken data
// folders show exactly the boxes they should while the host lives on to Quit.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host_options.h"
#include "host_runner_win32.h"
#include "support/test_support.h"

#ifdef KELVARA_PLUGIN_DLL

namespace vishost::testing {
namespace {

using kelvara::testing::TempFolder;

const std::string kPlugin = Backslashed(KELVARA_PLUGIN_DLL);
const Box kFullscreenDeclined = {"Kelvara", "Run fullscreen?", "0x24", "no"};

std::string Field(const HostRun& run, const char* kind, const char* name, const char* phase = "") {
  const LogEvent* event = FindEvent(run, kind, phase);
  if (event == nullptr) return "(no " + std::string(kind) + " " + phase + ")";
  auto it = event->fields.find(name);
  return it == event->fields.end() ? "(no field)" : it->second;
}

std::string DisplayMode(const HostRun& run, const char* phase) {
  return Field(run, "display", "width", phase) + "x" + Field(run, "display", "height", phase) +
         "x" + Field(run, "display", "bits", phase);
}

// Every run must end with the plug-in's windows and GL context gone and the
// display as it was before.
void ExpectCleanQuit(const HostRun& run) {
  EXPECT_NE(FindEvent(run, "quit"), nullptr);
  EXPECT_EQ(Field(run, "after-quit", "windows"), "0");
  EXPECT_EQ(Field(run, "after-quit", "gl-context"), "0");
  EXPECT_EQ(DisplayMode(run, "after"), DisplayMode(run, "before"));
}

TEST(SampleSet, PlaysWindowedWhenFullScreenIsDeclined) {
  TempFolder work;
  std::string capture = work.path() + "\\shot.bmp";
  HostRun run =
      RunHost({"--answer", "no", "--frames", "120", "--capture", capture, kPlugin}, work.path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, kExitOk) << run.err;
  EXPECT_EQ(BoxesOf(run), std::vector<Box>{kFullscreenDeclined});
  EXPECT_EQ(Field(run, "header", "description"), "Kelvara!");
  EXPECT_EQ(Field(run, "module", "description"), "Kelvara");
  EXPECT_EQ(Field(run, "module", "delayMs"), "25");
  EXPECT_EQ(Field(run, "init", "result"), "0");
  EXPECT_EQ(Field(run, "timing", "renders"), "120");
  EXPECT_EQ(DisplayMode(run, "running"), DisplayMode(run, "before"));
  ExpectCleanQuit(run);

  BgrImage image;
  ASSERT_TRUE(ReadCapture(capture, &image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  // Not a blank or uniform window: the animations are there.
  std::set<uint32_t> colours;
  int maxBlue = 0, maxRed = 0, maxGreen = 0;
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    const uint8_t* p = &image.pixels[i];
    colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
    maxBlue = std::max<int>(maxBlue, p[0]);
    maxGreen = std::max<int>(maxGreen, p[1]);
    maxRed = std::max<int>(maxRed, p[2]);
  }
  EXPECT_GT(colours.size(), 500u);
  // Every layer is modulated by a tint whose blue is at most 0.5 while red
  // and green reach 1.0, and the layers are blended over black: no pixel can
  // be bluer than half, although the sample frames hold full blue. A 16-bit
  // pixel format adds its own rounding, hence the small margin.
  EXPECT_LE(maxBlue, 128 + 8);
  // The tints and alphas are random, so red and green have no lower bound
  // beyond this: something was drawn in them.
  EXPECT_GT(maxRed, 16);
  EXPECT_GT(maxGreen, 16);
}

TEST(SampleSetDesktop, FullScreenSwitchesTheDisplayAndGivesItBack) {
  TempFolder work;
  HostRun run = RunHost({"--answer", "yes", "--frames", "40", kPlugin}, work.path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, kExitOk) << run.err;
  EXPECT_EQ(BoxesOf(run), (std::vector<Box>{{"Kelvara", "Run fullscreen?", "0x24", "yes"}}));
  EXPECT_EQ(Field(run, "init", "result"), "0");
  EXPECT_EQ(DisplayMode(run, "running"), "640x480x16");
  EXPECT_NE(DisplayMode(run, "before"), "640x480x16");
  ExpectCleanQuit(run);
}

// A data folder of our own beside a copy of the plug-in.
class BrokenDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plugins = work_.path() + "\\Plugins";
    CreateDirectoryA(plugins.c_str(), nullptr);
    CreateDirectoryA((plugins + "\\Kelvara").c_str(), nullptr);
    plugin_ = plugins + "\\zar_ovededa.dll";
    ASSERT_TRUE(CopyFileA(kPlugin.c_str(), plugin_.c_str(), FALSE));
  }
  void Write(const std::string& relative, const std::string& bytes) {
    work_.Write("Plugins/Kelvara/" + relative, bytes);
  }
  // A small, valid 24-bit frame.
  static std::string Frame() {
    BgrImage image;
    image.width = 8;
    image.height = 8;
    for (int i = 0; i < 64; ++i) {
      image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(i * 4), 200, 40});
    }
    std::vector<uint8_t> bytes = EncodeBmp24(image);
    return std::string(bytes.begin(), bytes.end());
  }
  HostRun Run() { return RunHost({"--answer", "no", "--frames", "10", plugin_}, work_.path()); }

  TempFolder work_;
  std::string plugin_;
};

TEST_F(BrokenDataFolder, NoSettingsFile) {
  HostRun run = Run();
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(BoxesOf(run),
            (std::vector<Box>{
                kFullscreenDeclined,
                {"Error", "Settings file missing or no animations to load.", "0x30", "ok"}}));
  EXPECT_EQ(Field(run, "init", "result"), "1");
  EXPECT_EQ(run.exitCode, kExitInitFailed);
  EXPECT_EQ(run.err, "vishost: plug-in Init failed (returned 1)\n");
  ExpectCleanQuit(run);
}

TEST_F(BrokenDataFolder, AnAnimationWithoutFrames) {
  Write("settings.ini", "[Animations]\r\nanim1=full\r\nanim2=hollow\r\nanim3=full\r\n");
  Write("animations/full/full1.bmp", Frame());
  Write("animations/hollow/hollow.ini", "[FPS]\r\nNormal=5\r\n");
  HostRun run = Run();
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(BoxesOf(run),
            (std::vector<Box>{kFullscreenDeclined,
                              {"Error", "No frames found for hollow animation.", "0x30", "ok"}}));
  EXPECT_EQ(run.exitCode, kExitInitFailed);
  ExpectCleanQuit(run);
}

TEST_F(BrokenDataFolder, FramesThatWillNotDecodeEndTheirSeriesAndThePlugInPlaysOn) {
  Write("settings.ini", "[Animations]\r\nanim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=d\r\n");
  for (const char* name : {"a", "b", "c", "d"}) {
    Write(std::string("animations/") + name + "/" + name + "1.bmp", Frame());
  }
  // b2: a header size no reader knows; c2: an empty file; both end their
  // series, and frames after them are never tried.
  std::string unknownHeader = Frame();
  unknownHeader[14] = 99;
  Write("animations/b/b2.bmp", unknownHeader);
  Write("animations/b/b3.bmp", Frame());
  Write("animations/c/c2.bmp", "");
  HostRun run = Run();
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(BoxesOf(run),
            (std::vector<Box>{
                kFullscreenDeclined,
                {"Error", "Unknown DIB file format.", "0x0", "ok"},
                {"Error", "Failed to open DIB file .\\animations\\c\\c2.bmp.\n", "0x0", "ok"}}));
  EXPECT_EQ(Field(run, "init", "result"), "0");
  EXPECT_EQ(Field(run, "timing", "renders"), "10");
  EXPECT_EQ(run.exitCode, kExitOk) << run.err;
  ExpectCleanQuit(run);
}

}  // namespace
}  // namespace vishost::testing

#endif  // KELVARA_PLUGIN_DLL
