// The music follower on real drum loops (Debian's sonic-pi-samples, decoded
// by sox) fed through the host's own audio feed: the beats land on the
// loop's grid, the same beats come whether the host sends the square root
// of the amplitude or the linear amplitude x 5, and a copy 35 dB quieter
// still gives them. Without the samples or sox the tests skip, saying so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim/music_follower.h"
#include "audio_clip.h"
#include "audio_feed.h"
#include "support/test_support.h"

namespace vishost {
namespace {

constexpr char kSamples[] = "/usr/share/sonic-pi/samples";
constexpr double kLengthMs = 14000.0;
constexpr double kScoredFromMs = 5000.0;  // the pulse has locked by then
constexpr double kToleranceMs = 70.0;

struct Loop {
  const char* name;
  int beats;  // in one pass of the loop
};

// The loop decoded once, and its beat period. False (with the reason) when
// the samples or sox are missing.
bool LoadLoop(const kelvara::testing::TempFolder& folder, const Loop& loop, AudioClip* clip,
              double* periodMs, std::string* why) {
#ifdef _WIN32
  (void)folder, (void)loop, (void)clip, (void)periodMs;
  *why = "the loops are decoded by sox on the build machine only";
  return false;
#else
  const std::string flac = std::string(kSamples) + "/loop_" + loop.name + ".flac";
  if (std::system(("test -r '" + flac + "'").c_str()) != 0) {
    *why = flac + " is missing (sonic-pi-samples): run scripts/install-deps.sh";
    return false;
  }
  if (std::system("command -v sox > /dev/null 2>&1") != 0) {
    *why = "sox is missing: run scripts/install-deps.sh";
    return false;
  }
  const std::string wav = folder.path() + "/" + loop.name + ".wav";
  if (std::system(("sox '" + flac + "' '" + wav + "' > /dev/null 2>&1").c_str()) != 0) {
    *why = "sox could not decode " + flac;
    return false;
  }
  std::string error;
  if (!LoadAudioFile(wav, clip, &error)) {
    *why = error;
    return false;
  }
  clip->loops = true;
  *periodMs = 1000.0 * static_cast<double>(clip->Frames()) / clip->sampleRate / loop.beats;
  return true;
#endif
}

// Beats (frame times) of the follower fed the clip every 25 ms with a few
// milliseconds of jitter, as a host's timer gives them.
std::vector<double> Follow(const AudioClip& clip, float linearGain) {
  AudioFeed feed;
  feed.SetLinearGain(linearGain);
  kelvara::MusicFollower follower;
  unsigned char spectrum[2][kVisSamples], waveform[2][kVisSamples];
  std::vector<double> beats;
  uint32_t noise = 5;
  for (double t = 0; t < kLengthMs; t += 25.0) {
    noise = noise * 1664525u + 1013904223u;
    const double ms = t + (noise >> 24) % 4;
    feed.Fill(clip, ms, spectrum, waveform);
    follower.Feed(&spectrum[0][0], &waveform[0][0], static_cast<uint32_t>(ms));
    if (follower.Beat()) beats.push_back(ms);
  }
  return beats;
}

// F against the grid (a beat at 0 and every period) from kScoredFromMs on,
// each grid beat taking at most one beat found within the tolerance.
double FScore(const std::vector<double>& beats, double periodMs) {
  std::vector<double> grid;
  for (double t = 0; t < kLengthMs - kToleranceMs; t += periodMs)
    if (t >= kScoredFromMs) grid.push_back(t);
  std::vector<bool> used(grid.size(), false);
  int found = 0, matched = 0;
  for (double b : beats) {
    if (b < kScoredFromMs - kToleranceMs / 2) continue;
    ++found;
    for (size_t g = 0; g < grid.size(); ++g) {
      if (!used[g] && std::fabs(b - grid[g]) <= kToleranceMs) {
        used[g] = true;
        ++matched;
        break;
      }
    }
  }
  if (matched == 0) return 0.0;
  const double precision = static_cast<double>(matched) / found;
  const double recall = static_cast<double>(matched) / static_cast<double>(grid.size());
  return 2 * precision * recall / (precision + recall);
}

// How many of `a`'s beats from kScoredFromMs on have one of `b`'s within a
// frame (25 ms).
int SameBeats(const std::vector<double>& a, const std::vector<double>& b) {
  int same = 0;
  for (double x : a) {
    if (x < kScoredFromMs) continue;
    for (double y : b) {
      if (std::fabs(x - y) <= 25.0) {
        ++same;
        break;
      }
    }
  }
  return same;
}

int Scored(const std::vector<double>& beats) {
  int n = 0;
  for (double b : beats) n += b >= kScoredFromMs;
  return n;
}

const Loop kLoops[] = {{"amen", 4}, {"breakbeat", 4}, {"mehackit2", 4}};

TEST(RealLoop, BeatsLandOnTheGridWhateverTheHostsScale) {
  kelvara::testing::TempFolder folder;
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    AudioClip clip;
    double periodMs = 0;
    std::string why;
    if (!LoadLoop(folder, loop, &clip, &periodMs, &why)) GTEST_SKIP() << why;
    const std::vector<double> root = Follow(clip, 0.0f);
    const std::vector<double> linear = Follow(clip, 5.0f);
    EXPECT_GE(FScore(root, periodMs), 0.85);
    EXPECT_GE(FScore(linear, periodMs), 0.85);
    // Beat for beat, within a frame of each other: the onsets are ratios,
    // so the bytes' scale does not choose the beats.
    EXPECT_GE(SameBeats(linear, root), Scored(linear) * 9 / 10);
    EXPECT_GE(SameBeats(root, linear), Scored(root) * 9 / 10);
  }
}

TEST(RealLoop, AQuietCopyStillGivesTheBeats) {
  kelvara::testing::TempFolder folder;
  const Loop& loop = kLoops[1];
  AudioClip clip;
  double periodMs = 0;
  std::string why;
  if (!LoadLoop(folder, loop, &clip, &periodMs, &why)) GTEST_SKIP() << why;
  const std::vector<double> loud = Follow(clip, 0.0f);
  // 35 dB down: a fiftieth of the amplitude.
  const double gain = std::pow(10.0, -35.0 / 20.0);
  for (int16_t& sample : clip.samples) sample = static_cast<int16_t>(std::lround(sample * gain));
  const std::vector<double> quiet = Follow(clip, 0.0f);
  EXPECT_GE(FScore(quiet, periodMs), 0.85);
  EXPECT_GE(SameBeats(quiet, loud), Scored(quiet) * 9 / 10);
}

}  // namespace
}  // namespace vishost
