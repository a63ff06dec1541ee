// The keys of an animation's INI file, in reading order, with their defaults.
// "ChangeMinTime" and "ChangeMaxTime" occur in both sections with different
// meanings and defaults.
#pragma once

namespace kelvara {

struct AnimationSettingKey {
  const char* section;
  const char* key;
  float fallback;
  const char* unit;
};

inline constexpr AnimationSettingKey kAnimationSettingKeys[] = {
    {"FPS", "Low", 2.0f, "frames per second"},       {"FPS", "Normal", 4.0f, "frames per second"},
    {"FPS", "High", 8.0f, "frames per second"},      {"FPS", "ChangeMinTime", 8.0f, "seconds"},
    {"FPS", "ChangeMaxTime", 20.0f, "seconds"},      {"Animate", "ForwardChance", 90.0f, "percent"},
    {"Animate", "BackwardChance", 10.0f, "percent"}, {"Animate", "RandomChance", 0.0f, "percent"},
    {"Animate", "ChangeMinTime", 5.0f, "seconds"},   {"Animate", "ChangeMaxTime", 5.0f, "seconds"},
    {"Animate", "LoopChance", 100.0f, "weight"},     {"Animate", "ReverseChance", 0.0f, "weight"},
    {"Animate", "PauseMinTime", 0.0f, "seconds"},    {"Animate", "PauseMaxTime", 0.0f, "seconds"},
    {"Animate", "PauseChance", 0.0f, "percent"},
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

// Values are read into buffers of this size.
constexpr unsigned kSettingValueCapacity = 128;

}  // namespace kelvara
