/*
 * Writes the settings file of a new animation. The three speeds come from a frame rate or from a
 * GIF's delays. AnimationIniText walks the plug-in's setting-key table in order, writes a section
 * heading whenever the section changes, and writes each key's explanation and default as a comment
 * line before the key itself. Only keys up to kFpsHigh take the computed speeds; every other key
 * is written at its default.
 */
#include "animation_ini.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/animation_settings.h"

namespace kelvara::make {
namespace {

// `value` with `decimals` decimals, less its trailing zeros (and a bare point).
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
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
  // Example: delays {0, 50} count as 100 + 50 = 150 ms for 2 frames, so Normal is 1000 * 2 / 150 =
  // 13.33 fps.
  for (int delay : delaysMs) total += delay <= 10 ? 100 : delay;
  return SpeedsFromFps(1000.0 * delaysMs.size() / total);
}

std::string FormatSpeed(double fps) {
  // At least two decimals and three significant digits: a GIF of 300 s a
  // frame still moves (0.00333, not 0).
  int decimals = 2;
  // Each power of ten that fps is below adds a decimal. For 0.05, limits 1 and 0.1 pass, giving 4
  // decimals: "0.0500", trimmed to "0.05". Zero or negative speeds keep two decimals.
  for (double limit = 1; fps > 0 && fps < limit && decimals < 9; limit /= 10) ++decimals;
  return Fixed(fps, decimals);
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
    const SettingKey& key = kAnimationSettingKeys[i];
    // Sections are compared by text, so a heading is written each time the next key's section
    // differs from the previous one's.
    if (std::strcmp(section, key.section) != 0) {
      section = key.section;
      line("");
      line(std::string("[") + section + "]");
    }
    line(std::string("; ") + key.explanation + " Default: " + Fixed(key.fallback, 2) + ".");
    line(std::string(key.key) + "=" +
         (i <= kFpsHigh ? FormatSpeed(speed[i]) : Fixed(key.fallback, 2)));
  }
  return text;
}

}  // namespace kelvara::make
