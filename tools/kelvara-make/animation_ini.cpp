#include "animation_ini.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/animation_settings.h"

namespace kelvara::make {
namespace {

// What each key does, in the plug-in's reading order, for the comments.
constexpr const char* kExplanations[kAnimationSettingCount] = {
    "Slow speed, frames per second.",
    "Usual speed, frames per second; the speed at start.",
    "Fast speed, frames per second.",
    "Shortest time, seconds, between speed changes.",
    "Longest time, seconds, between speed changes.",
    "Chance, percent, of playing forward after a direction change.",
    "Chance, percent, of playing backward after a direction change.",
    "Read but not used: Random takes what Forward and Backward leave.",
    "Shortest time, seconds, between direction changes.",
    "Longest time, seconds, between direction changes.",
    "Weight of wrapping round at either end of the series.",
    "Weight of turning back at either end (ping-pong).",
    "Shortest pause, seconds.",
    "Longest pause, seconds.",
    "Chance, percent, of pausing at each speed change.",
};

std::string FormatNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

Speeds SpeedsFromFps(double fps) {
  return Speeds{fps / 2, fps, fps * 2};
}

Speeds SpeedsFromDelays(const std::vector<int>& delaysMs) {
  if (delaysMs.empty()) return SpeedsFromFps(kAnimationSettingKeys[kFpsNormal].fallback);
  double total = 0;
  for (int delay : delaysMs) total += delay <= 10 ? 100 : delay;
  return SpeedsFromFps(1000.0 * delaysMs.size() / total);
}

std::string FormatSpeed(double fps) {
  // At least two decimals and three significant digits: a GIF of 300 s a
  // frame still moves (0.00333, not 0).
  int decimals = 2;
  for (double limit = 1; fps > 0 && fps < limit && decimals < 9; limit /= 10) ++decimals;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, fps);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string AnimationIniText(const std::string& name, const Speeds& speeds,
                             const std::string& source, const char* lineEnd) {
  std::string text;
  auto line = [&](const std::string& content) { text += content + lineEnd; };
  line("; Settings of the Kelvara animation " + name + ", made from " + source + ".");
  line("; Every key may be changed or removed; a removed key takes the default");
  line("; shown. Times are in seconds, chances in percent.");
  const double speed[3] = {speeds.low, speeds.normal, speeds.high};
  const char* section = "";
  for (int i = 0; i < kAnimationSettingCount; ++i) {
    const AnimationSettingKey& key = kAnimationSettingKeys[i];
    if (std::strcmp(section, key.section) != 0) {
      section = key.section;
      line("");
      line(std::string("[") + section + "]");
    }
    line(std::string("; ") + kExplanations[i] + " Default: " + FormatNumber(key.fallback) + ".");
    line(std::string(key.key) + "=" +
         (i <= kFpsHigh ? FormatSpeed(speed[i]) : FormatNumber(key.fallback)));
  }
  return text;
}

}  // namespace kelvara::make
