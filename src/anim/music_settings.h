// The optional [Music] section: in an animation's INI file, how loudness and
// beats move that animation; in settings.ini, whether beats change the main
// layer. With none of these keys present the plug-in never looks at the
// audio data, and everything plays exactly as without them.
#pragma once

#include <cstdint>

#include "common/settings_table.h"

namespace kelvara {

constexpr char kMusicSection[] = "Music";

// An animation's [Music] keys.
inline constexpr SettingKey kAnimationMusicKeys[] = {
    {kMusicSection, "LoudnessSpeed", 0.0f, 0.0f, 100.0f, "percent",
     "How strongly the music's loudness pulls the speed: 0 not at all, 100 all the way (silence "
     "plays at Low, full loudness at High)."},
    {kMusicSection, "BeatStep", 0.0f, 0.0f, 64.0f, "frames",
     "Frames each beat steps the animation, in its current direction.", ValueKind::kWholeNumber},
};
enum AnimationMusicSetting { kLoudnessSpeed, kBeatStep, kAnimationMusicSettingCount };

// settings.ini's [Music] keys.
inline constexpr SettingKey kSetMusicKeys[] = {
    {kMusicSection, "BeatLayer", 0.0f, 0.0f, 2.0f, "(0 off, 1 beside the roll, 2 instead of it)",
     "0: only the random roll changes the main layer; 1: a strong beat changes it too; 2: only "
     "strong beats change it.",
     ValueKind::kWholeNumber},
    {kMusicSection, "BeatRule", 0.0f, 0.0f, 1.0f, "(0 the pulse, 1 bass hits)",
     "What a beat is: 0 the music's pulse, found by a beat tracker; 1 every sudden rise of the "
     "bass, the rule before the tracker.",
     ValueKind::kWholeNumber},
};
enum SetMusicSetting { kBeatLayer, kBeatRule, kSetMusicSettingCount };

static_assert(sizeof(kAnimationMusicKeys) / sizeof(kAnimationMusicKeys[0]) ==
              kAnimationMusicSettingCount);
static_assert(sizeof(kSetMusicKeys) / sizeof(kSetMusicKeys[0]) == kSetMusicSettingCount);

// A value that is no number, a fraction where a count belongs or out of
// range gives the default.
inline constexpr SettingTable kAnimationMusicSettings = {
    "NAME.ini", kAnimationMusicKeys, kAnimationMusicSettingCount, BadValue::kStrict};
inline constexpr SettingTable kSetMusicSettings = {"settings.ini", kSetMusicKeys,
                                                   kSetMusicSettingCount, BadValue::kStrict};

// What each beat layer choice means.
enum BeatLayerMode : int32_t { kBeatLayerOff = 0, kBeatLayerBeside = 1, kBeatLayerInstead = 2 };

// An animation's music settings, read once with its other settings.
struct AnimationMusic {
  float loudnessSpeed = 0.0f;  // percent
  int32_t beatStep = 0;        // frames per beat
  bool Active() const { return loudnessSpeed > 0.0f || beatStep > 0; }
};

void ReadAnimationMusic(const char* iniPath, AnimationMusic* music);

}  // namespace kelvara
