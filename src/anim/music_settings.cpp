#include "anim/music_settings.h"

namespace kelvara {

void ReadMusicSetting(const char* iniPath, const SettingKey& key, float* value) {
  *value = static_cast<float>(ReadSetting(iniPath, key, BadValue::kStrict).value);
}

void ReadAnimationMusic(const char* iniPath, AnimationMusic* music) {
  float value = 0.0f;
  ReadMusicSetting(iniPath, kAnimationMusicKeys[kLoudnessSpeed], &value);
  music->loudnessSpeed = value;
  ReadMusicSetting(iniPath, kAnimationMusicKeys[kBeatStep], &value);
  music->beatStep = static_cast<int32_t>(value);
}

}  // namespace kelvara
