// The keys of an animation's INI file (animations\N\N.ini), in reading order,
// with their defaults, the ranges that make sense and what they do.
// "ChangeMinTime" and "ChangeMaxTime" occur in both sections with different
// meanings and defaults. Values outside a range are used as read;
// kelvara-check warns.
#pragma once

#include <iterator>
#include <string_view>

#include "common/settings_table.h"

namespace kelvara {

inline constexpr float kLongestTime = 86400.0f;  // seconds: a day
inline constexpr float kLargestWeight = 1000000.0f;

inline constexpr SettingKey kAnimationSettingKeys[] = {
    {"FPS", "Low", 2.0f, 0.1f, 1000.0f, "frames per second", "Slow speed, frames per second."},
    {"FPS", "Normal", 4.0f, 0.1f, 1000.0f, "frames per second",
     "Usual speed, frames per second; the speed at start."},
    {"FPS", "High", 8.0f, 0.1f, 1000.0f, "frames per second", "Fast speed, frames per second."},
    {"FPS", "ChangeMinTime", 8.0f, 0.0f, kLongestTime, "seconds",
     "Shortest time, seconds, between speed changes."},
    {"FPS", "ChangeMaxTime", 20.0f, 0.0f, kLongestTime, "seconds",
     "Longest time, seconds, between speed changes."},
    {"Animate", "ForwardChance", 90.0f, 0.0f, 100.0f, "percent",
     "Chance, percent, of playing forward after a direction change."},
    {"Animate", "BackwardChance", 10.0f, 0.0f, 100.0f, "percent",
     "Chance, percent, of playing backward after a direction change."},
    {"Animate", "RandomChance", 0.0f, 0.0f, 100.0f, "percent",
     "Read but not used: Random takes what Forward and Backward leave."},
    {"Animate", "ChangeMinTime", 5.0f, 0.0f, kLongestTime, "seconds",
     "Shortest time, seconds, between direction changes."},
    {"Animate", "ChangeMaxTime", 5.0f, 0.0f, kLongestTime, "seconds",
     "Longest time, seconds, between direction changes."},
    {"Animate", "LoopChance", 100.0f, 0.0f, kLargestWeight, "weight",
     "Weight of wrapping round at either end of the series."},
    {"Animate", "ReverseChance", 0.0f, 0.0f, kLargestWeight, "weight",
     "Weight of turning back at either end (ping-pong)."},
    {"Animate", "PauseMinTime", 0.0f, 0.0f, kLongestTime, "seconds", "Shortest pause, seconds."},
    {"Animate", "PauseMaxTime", 0.0f, 0.0f, kLongestTime, "seconds", "Longest pause, seconds."},
    {"Animate", "PauseChance", 0.0f, 0.0f, 100.0f, "percent",
     "Chance, percent, of pausing at each speed change."},
};

// The index of a key in kAnimationSettingKeys, found by its name, so that the
// names below cannot drift from the table; a name that is not there stops
// the build.
constexpr int AnimationSettingIndex(std::string_view section, std::string_view key) {
  for (int i = 0; i < static_cast<int>(std::size(kAnimationSettingKeys)); ++i)
    if (section == kAnimationSettingKeys[i].section && key == kAnimationSettingKeys[i].key)
      return i;
  throw "not an animation setting";
}

enum AnimationSetting {
  kFpsLow = AnimationSettingIndex("FPS", "Low"),
  kFpsNormal = AnimationSettingIndex("FPS", "Normal"),
  kFpsHigh = AnimationSettingIndex("FPS", "High"),
  kFpsChangeMin = AnimationSettingIndex("FPS", "ChangeMinTime"),
  kFpsChangeMax = AnimationSettingIndex("FPS", "ChangeMaxTime"),
  kForwardChance = AnimationSettingIndex("Animate", "ForwardChance"),
  kBackwardChance = AnimationSettingIndex("Animate", "BackwardChance"),
  kRandomChance = AnimationSettingIndex("Animate", "RandomChance"),
  kDirChangeMin = AnimationSettingIndex("Animate", "ChangeMinTime"),
  kDirChangeMax = AnimationSettingIndex("Animate", "ChangeMaxTime"),
  kLoopChance = AnimationSettingIndex("Animate", "LoopChance"),
  kReverseChance = AnimationSettingIndex("Animate", "ReverseChance"),
  kPauseMinTime = AnimationSettingIndex("Animate", "PauseMinTime"),
  kPauseMaxTime = AnimationSettingIndex("Animate", "PauseMaxTime"),
  kPauseChance = AnimationSettingIndex("Animate", "PauseChance"),
  kAnimationSettingCount = static_cast<int>(std::size(kAnimationSettingKeys))
};

inline constexpr SettingTable kAnimationSettings = {"NAME.ini", kAnimationSettingKeys,
                                                    kAnimationSettingCount, BadValue::kAsRead};

}  // namespace kelvara
