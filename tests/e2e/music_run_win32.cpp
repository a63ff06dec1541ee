// The real plug-in following the host's music: with a kick drum at 120 BPM
// and animations of solid-colour frames that only beats step, the colour
// at the centre of the window changes with the kicks and at no other time;
// with a real drum loop, the changes land on the loop's beat grid.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_clip.h"
#include "host_runner_win32.h"
#include "support/test_support.h"

#ifdef KELVARA_PLUGIN_DLL

namespace vishost::testing {
namespace {

using kelvara::testing::TempFolder;

std::string SolidFrame(uint8_t red, uint8_t green, uint8_t blue) {
  BgrImage image;
  image.width = 8;
  image.height = 8;
  for (int i = 0; i < 64; ++i) image.pixels.insert(image.pixels.end(), {blue, green, red});
  std::vector<uint8_t> bytes = EncodeBmp24(image);
  return std::string(bytes.begin(), bytes.end());
}

struct Pixel {
  int frame;
  double audioMs;
  long rgb;
};

TEST(MusicRun, ColourChangesLineUpWithTheBeats) {
  TempFolder work;
  const std::string plugins = work.path() + "\\Plugins";
  CreateDirectoryA(plugins.c_str(), nullptr);
  CreateDirectoryA((plugins + "\\Kelvara").c_str(), nullptr);
  const std::string plugin = plugins + "\\zar_ovededa.dll";
  ASSERT_TRUE(CopyFileA(Backslashed(KELVARA_PLUGIN_DLL).c_str(), plugin.c_str(), FALSE));
  work.Write("Plugins/Kelvara/settings.ini",
             "[Animations]\r\nanim1=beat\r\nanim2=beat\r\nanim3=beat\r\nanim4=dark\r\n");
  // Red and green frames whose timers would step them once in 100 s; the
  // direction is chosen once and is never Random (50 + 51 covers every roll).
  work.Write("Plugins/Kelvara/animations/beat/beat1.bmp", SolidFrame(255, 0, 0));
  work.Write("Plugins/Kelvara/animations/beat/beat2.bmp", SolidFrame(0, 255, 0));
  work.Write("Plugins/Kelvara/animations/beat/beat.ini",
             "[FPS]\r\nLow=0.01\r\nNormal=0.01\r\nHigh=0.01\r\nChangeMinTime=1000\r\n"
             "ChangeMaxTime=1000\r\n[Animate]\r\nForwardChance=50\r\nBackwardChance=51\r\n"
             "ChangeMinTime=1000\r\nChangeMaxTime=1000\r\n[Music]\r\nBeatStep=1\r\n");
  // The overlay darkens without changing which colour leads.
  work.Write("Plugins/Kelvara/animations/dark/dark1.bmp", SolidFrame(0, 0, 0));

  const int kFrames = 200;  // five seconds
  HostRun run = RunHost({"--beat", "120", "--mute", "--trace-pixels", "--answer", "no", "--frames",
                         std::to_string(kFrames), plugin},
                        work.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::vector<Pixel> pixels;
  for (const LogEvent& event : run.events) {
    if (event.event != "pixel") continue;
    pixels.push_back({std::atoi(event.fields.at("frame").c_str()),
                      std::strtod(event.fields.at("audio-ms").c_str(), nullptr),
                      static_cast<long>(std::strtoul(event.fields.at("rgb").c_str(), nullptr, 0))});
  }
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kFrames));
  // A colour change can show only at a frame, so the grid can be judged only
  // when frames come about as often as the player sends them. Where they come
  // far apart (32-bit Windows programs run through an emulator), one frame is
  // already most of the tolerance.
  std::vector<double> gaps;
  for (size_t i = 1; i < pixels.size(); ++i)
    gaps.push_back(pixels[i].audioMs - pixels[i - 1].audioMs);
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  const double frameMs = gaps[gaps.size() / 2];
  if (frameMs > 40.0) {
    GTEST_SKIP() << "frames came " << frameMs
                 << " ms apart here; judging beats against the grid needs them at most 40 ms apart";
  }

  // Which colour leads in each frame, from the second half-beat on.
  std::vector<double> changes;
  int reds = 0, greens = 0;
  for (size_t i = 21; i < pixels.size(); ++i) {
    const long now = pixels[i].rgb, before = pixels[i - 1].rgb;
    ASSERT_GE(now, 0) << "frame " << i;
    const bool red = ((now >> 16) & 0xff) > ((now >> 8) & 0xff);
    const bool redBefore = ((before >> 16) & 0xff) > ((before >> 8) & 0xff);
    (red ? reds : greens)++;
    if (red != redBefore) changes.push_back(pixels[i].audioMs);
  }
  EXPECT_GT(reds, 20);
  EXPECT_GT(greens, 20);

  // Every change comes with a kick: the kick lies within the frame's audio
  // or one frame around it (the screen may show a frame one swap late).
  std::vector<double> allKicks, kicks;
  for (int k = 0; KickTimeMs(120, k) < pixels.back().audioMs + 100; ++k) {
    allKicks.push_back(KickTimeMs(120, k));
    // Kicks whose change the trace must hold: after the checked start, and
    // not so close to the end that the last frames could miss them.
    if (KickTimeMs(120, k) > pixels[21].audioMs && KickTimeMs(120, k) < pixels.back().audioMs - 80)
      kicks.push_back(KickTimeMs(120, k));
  }
  for (double change : changes) {
    const bool nearKick = std::any_of(allKicks.begin(), allKicks.end(), [&](double kick) {
      return change >= kick - 40.0 && change <= kick + 80.0;
    });
    EXPECT_TRUE(nearKick) << "a change at " << change << " ms with no kick near it";
  }
  // ...and every kick changes the colour.
  for (double kick : kicks) {
    const bool changed = std::any_of(changes.begin(), changes.end(), [&](double change) {
      return change >= kick - 40.0 && change <= kick + 80.0;
    });
    EXPECT_TRUE(changed) << "the kick at " << kick << " ms changed nothing";
  }
  EXPECT_GE(changes.size(), kicks.size());
  EXPECT_LE(changes.size(), kicks.size() + 2);
}

// A real drum loop (sonic-pi-samples' amen break, four beats a pass, looped
// by the build into a WAV file of a few seconds) through --audio: once the
// pulse is found, the colour changes on the loop's beats, not on its other
// hits.
TEST(MusicRun, ColourChangesLandOnTheGridOfARealLoop) {
#ifndef KELVARA_REAL_LOOP_WAV
  GTEST_SKIP() << "the build found no drum loop (install sonic-pi-samples and sox, then "
                  "configure again)";
#else
  TempFolder work;
  const std::string plugins = work.path() + "\\Plugins";
  CreateDirectoryA(plugins.c_str(), nullptr);
  CreateDirectoryA((plugins + "\\Kelvara").c_str(), nullptr);
  const std::string plugin = plugins + "\\zar_ovededa.dll";
  ASSERT_TRUE(CopyFileA(Backslashed(KELVARA_PLUGIN_DLL).c_str(), plugin.c_str(), FALSE));
  work.Write("Plugins/Kelvara/settings.ini",
             "[Animations]\r\nanim1=beat\r\nanim2=beat\r\nanim3=beat\r\nanim4=dark\r\n");
  work.Write("Plugins/Kelvara/animations/beat/beat1.bmp", SolidFrame(255, 0, 0));
  work.Write("Plugins/Kelvara/animations/beat/beat2.bmp", SolidFrame(0, 255, 0));
  work.Write("Plugins/Kelvara/animations/beat/beat.ini",
             "[FPS]\r\nLow=0.01\r\nNormal=0.01\r\nHigh=0.01\r\nChangeMinTime=1000\r\n"
             "ChangeMaxTime=1000\r\n[Animate]\r\nForwardChance=50\r\nBackwardChance=51\r\n"
             "ChangeMinTime=1000\r\nChangeMaxTime=1000\r\n[Music]\r\nBeatStep=1\r\n");
  work.Write("Plugins/Kelvara/animations/dark/dark1.bmp", SolidFrame(0, 0, 0));

  // The loop's length, from the file itself, makes the grid.
  vishost::AudioClip clip;
  std::string error;
  ASSERT_TRUE(LoadAudioFile(KELVARA_REAL_LOOP_WAV, &clip, &error)) << error;
  const double passMs = 1000.0 * clip.Frames() / clip.sampleRate / KELVARA_REAL_LOOP_PASSES;
  const double beatMs = passMs / KELVARA_REAL_LOOP_BEATS;

  const int kFrames = 260;  // six and a half seconds
  HostRun run = RunHost({"--audio", Backslashed(KELVARA_REAL_LOOP_WAV), "--mute", "--trace-pixels",
                         "--answer", "no", "--frames", std::to_string(kFrames), plugin},
                        work.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<Pixel> pixels;
  for (const LogEvent& event : run.events) {
    if (event.event != "pixel") continue;
    pixels.push_back({std::atoi(event.fields.at("frame").c_str()),
                      std::strtod(event.fields.at("audio-ms").c_str(), nullptr),
                      static_cast<long>(std::strtoul(event.fields.at("rgb").c_str(), nullptr, 0))});
  }
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kFrames));

  // Colour changes from three seconds on, when the pulse has had time to
  // show itself.
  const double fromMs = 3000.0;
  std::vector<double> changes;
  for (size_t i = 1; i < pixels.size(); ++i) {
    const long now = pixels[i].rgb, before = pixels[i - 1].rgb;
    ASSERT_GE(now, 0) << "frame " << i;
    const bool red = ((now >> 16) & 0xff) > ((now >> 8) & 0xff);
    const bool redBefore = ((before >> 16) & 0xff) > ((before >> 8) & 0xff);
    if (red != redBefore && pixels[i].audioMs >= fromMs) changes.push_back(pixels[i].audioMs);
  }
  // Within 70 ms of a beat of the grid (and one frame for a late swap).
  const double tolerance = 70.0 + 25.0;
  auto nearGrid = [&](double ms) {
    const double beats = ms / beatMs;
    return std::fabs(beats - std::round(beats)) * beatMs <= tolerance;
  };
  int onGrid = 0;
  for (double change : changes) onGrid += nearGrid(change);
  int gridBeats = 0, shown = 0;
  for (double beat = std::ceil(fromMs / beatMs) * beatMs; beat < pixels.back().audioMs - 100;
       beat += beatMs) {
    ++gridBeats;
    shown += std::any_of(changes.begin(), changes.end(),
                         [&](double change) { return std::fabs(change - beat) <= tolerance; });
  }
  ASSERT_GT(gridBeats, 5);
  EXPECT_GE(onGrid, static_cast<int>(changes.size() * 0.85)) << onGrid << " of " << changes.size();
  EXPECT_GE(shown, static_cast<int>(gridBeats * 0.85)) << shown << " of " << gridBeats;
#endif
}

// Without --mute the host tries the system's sound: it plays when there is
// a device and runs silently when there is none, feeding the plug-in either way.
TEST(MusicRun, PlaysThroughTheSystemOrRunsSilently) {
  TempFolder work;
  HostRun run =
      RunHost({"--beat", "90", "--answer", "no", "--frames", "20", Backslashed(KELVARA_PLUGIN_DLL)},
              work.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const LogEvent* audio = FindEvent(run, "audio");
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->fields.at("beat-bpm"), "90");
  const LogEvent* out = FindEvent(run, "audio-out");
  ASSERT_NE(out, nullptr);
  const std::string state = out->fields.at("state");
  EXPECT_TRUE(state == "playing" || state == "silent") << state;
  if (state == "silent") {
    EXPECT_FALSE(out->fields.at("reason").empty());
  }
  EXPECT_EQ(FindEvent(run, "timing")->fields.at("renders"), "20");
}

TEST(MusicRun, ABadAudioFileStopsTheHostBeforeThePluginStarts) {
  TempFolder work;
  const std::string file = work.Write("noise.wav", std::string("RIFF\x04\0\0\0WAVE", 12));
  HostRun run =
      RunHost({"--audio", file, "--answer", "no", "--frames", "5", Backslashed(KELVARA_PLUGIN_DLL)},
              work.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("the WAV file has no format chunk"), std::string::npos) << run.err;
  EXPECT_EQ(FindEvent(run, "init"), nullptr);
}

}  // namespace
}  // namespace vishost::testing

#endif
