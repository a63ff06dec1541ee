#include "anim/music_settings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "anim/animation_settings.h"
#include "common/platform.h"
#include "common/text.h"

namespace kelvara {

MusicValueState ParseMusicValue(const char* text, const MusicSettingKey& key, float* value) {
  *value = key.fallback;
  if (text == nullptr || *text == '\0') return MusicValueState::kAbsent;
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  // Only blanks may follow the number.
  while (end != text && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (end == text || *end != '\0' || !std::isfinite(number)) return MusicValueState::kBad;
  if (number < key.minimum || number > key.maximum) return MusicValueState::kBad;
  if (key.wholeNumber && number != std::floor(number)) return MusicValueState::kBad;
  *value = static_cast<float>(number);
  return MusicValueState::kRead;
}

MusicValueState ReadMusicSetting(const char* iniPath, const MusicSettingKey& key, float* value) {
  char text[kSettingValueCapacity];
  if (ReadProfileString(kMusicSection, key.key, "", text, kSettingValueCapacity, iniPath) == 0) {
    *value = key.fallback;
    return MusicValueState::kAbsent;
  }
  return ParseMusicValue(text, key, value);
}

bool IsMusicKey(const char* key, const MusicSettingKey* keys, int count) {
  for (int i = 0; i < count; ++i)
    if (SameIgnoringCase(key, keys[i].key)) return true;
  return false;
}

void ReadAnimationMusic(const char* iniPath, AnimationMusic* music) {
  float value = 0.0f;
  ReadMusicSetting(iniPath, kAnimationMusicKeys[kLoudnessSpeed], &value);
  music->loudnessSpeed = value;
  ReadMusicSetting(iniPath, kAnimationMusicKeys[kBeatStep], &value);
  music->beatStep = static_cast<int32_t>(value);
}

}  // namespace kelvara
