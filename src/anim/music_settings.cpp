/*
 * Reads an animation's two [Music] keys from its INI file through the strict table, converting
 * each value to its field's type.
 */
#include "anim/music_settings.h"

namespace kelvara {

void ReadAnimationMusic(const char* iniPath, AnimationMusic* music) {
  music->loudnessSpeed =
      static_cast<float>(ReadSetting(iniPath, kAnimationMusicSettings, kLoudnessSpeed).value);
  music->beatStep =
      static_cast<int32_t>(ReadSetting(iniPath, kAnimationMusicSettings, kBeatStep).value);
}

}  // namespace kelvara
