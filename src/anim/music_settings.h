// The optional [Music] section: in an animation's INI file, how loudness and
// beats move that animation; in settings.ini, whether beats change the main
// layer. With none of these keys present the plug-in never looks at the
// audio data, and everything plays exactly as without them.
#pragma once

#include <cstdint>

namespace kelvara {

constexpr char kMusicSection[] = "Music";

struct MusicSettingKey {
  const char* key;
  float fallback;
  float minimum;
  float maximum;
  bool wholeNumber;  // a count or a choice: no fraction allowed
  const char* unit;
};

// An animation's [Music] keys.
inline constexpr MusicSettingKey kAnimationMusicKeys[] = {
    // How strongly the music's loudness pulls the speed: 0 not at all, 100
    // all the way (silence plays at Low, full loudness at High).
    {"LoudnessSpeed", 0.0f, 0.0f, 100.0f, false, "percent"},
    // Frames each beat steps the animation, in its current direction.
    {"BeatStep", 0.0f, 0.0f, 64.0f, true, "frames"},
};
enum AnimationMusicSetting { kLoudnessSpeed, kBeatStep, kAnimationMusicSettingCount };

// settings.ini's [Music] keys.
inline constexpr MusicSettingKey kSetMusicKeys[] = {
    // 0: only the random roll changes the main layer; 1: a strong beat
    // changes it too; 2: only strong beats change it.
    {"BeatLayer", 0.0f, 0.0f, 2.0f, true, "(0 off, 1 beside the roll, 2 instead of it)"},
    // What a beat is: 0 the music's pulse, found by a beat tracker; 1 every
    // sudden rise of the bass, the rule before the tracker.
    {"BeatRule", 0.0f, 0.0f, 1.0f, true, "(0 the pulse, 1 bass hits)"},
};
enum SetMusicSetting { kBeatLayer, kBeatRule, kSetMusicSettingCount };

static_assert(sizeof(kAnimationMusicKeys) / sizeof(kAnimationMusicKeys[0]) ==
              kAnimationMusicSettingCount);
static_assert(sizeof(kSetMusicKeys) / sizeof(kSetMusicKeys[0]) == kSetMusicSettingCount);

enum class MusicValueState {
  kAbsent,  // no key, or an empty value: the default, silently
  kRead,    // a usable value
  kBad,     // not a number, a fraction where a count belongs, or out of range: the default
};

// Reads one [Music] key of the INI file at `iniPath` into `value`: the text's
// number when it is usable, else the key's default.
MusicValueState ReadMusicSetting(const char* iniPath, const MusicSettingKey& key, float* value);

// Checks a value's text the way ReadMusicSetting does.
MusicValueState ParseMusicValue(const char* text, const MusicSettingKey& key, float* value);

// Whether `key` (any case) is one of the [Music] keys of `keys`.
bool IsMusicKey(const char* key, const MusicSettingKey* keys, int count);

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
