// The keys of an animation's INI file (animations\N\N.ini), in reading order,
// with their defaults and the ranges that make sense. "ChangeMinTime" and
// "ChangeMaxTime" occur in both sections with different meanings and
// defaults. Values outside a range are used as read; kelvara-check warns.
#pragma once

#include "common/settings_table.h"

namespace kelvara {

using AnimationSettingKey = SettingKey;

inline constexpr float kLongestTime = 86400.0f;  // seconds: a day
inline constexpr float kLargestWeight = 1000000.0f;

inline constexpr SettingKey kAnimationSettingKeys[] = {
    {"FPS", "Low", 2.0f, 0.1f, 1000.0f, "frames per second"},
    {"FPS", "Normal", 4.0f, 0.1f, 1000.0f, "frames per second"},
    {"FPS", "High", 8.0f, 0.1f, 1000.0f, "frames per second"},
    {"FPS", "ChangeMinTime", 8.0f, 0.0f, kLongestTime, "seconds"},
    {"FPS", "ChangeMaxTime", 20.0f, 0.0f, kLongestTime, "seconds"},
    {"Animate", "ForwardChance", 90.0f, 0.0f, 100.0f, "percent"},
    {"Animate", "BackwardChance", 10.0f, 0.0f, 100.0f, "percent"},
    {"Animate", "RandomChance", 0.0f, 0.0f, 100.0f, "percent"},
    {"Animate", "ChangeMinTime", 5.0f, 0.0f, kLongestTime, "seconds"},
    {"Animate", "ChangeMaxTime", 5.0f, 0.0f, kLongestTime, "seconds"},
    {"Animate", "LoopChance", 100.0f, 0.0f, kLargestWeight, "weight"},
    {"Animate", "ReverseChance", 0.0f, 0.0f, kLargestWeight, "weight"},
    {"Animate", "PauseMinTime", 0.0f, 0.0f, kLongestTime, "seconds"},
    {"Animate", "PauseMaxTime", 0.0f, 0.0f, kLongestTime, "seconds"},
    {"Animate", "PauseChance", 0.0f, 0.0f, 100.0f, "percent"},
};

// Indices into kAnimationSettingKeys, in the same order.
enum AnimationSetting {
  kFpsLow,
  kFpsNormal,
  kFpsHigh,
  kFpsChangeMin,
  kFpsChangeMax,
  kForwardChance,
  kBackwardChance,
  kRandomChance,
  kDirChangeMin,
  kDirChangeMax,
  kLoopChance,
  kReverseChance,
  kPauseMinTime,
  kPauseMaxTime,
  kPauseChance,
  kAnimationSettingCount
};

static_assert(sizeof(kAnimationSettingKeys) / sizeof(kAnimationSettingKeys[0]) ==
              kAnimationSettingCount);

inline constexpr SettingTable kAnimationSettings = {"NAME.ini", kAnimationSettingKeys,
                                                    kAnimationSettingCount, BadValue::kAsRead};

}  // namespace kelvara
