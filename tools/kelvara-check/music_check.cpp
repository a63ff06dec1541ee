/*
 * Builds the [Music] part of a report for one INI file, reading each listed key as the plug-in
 * does and sorting it into read from the file, unusable, or absent. Each key gives one report
 * line, and each unusable value also gives one warning naming `who`.
 */
#include "music_check.h"

#include <cstdio>

#include "anim/animation_settings.h"
#include "common/platform.h"

namespace kelvara::check {

std::string ReportMusicKeys(const std::string& iniPath, const MusicSettingKey* keys, int count,
                            const std::string& who, std::vector<std::string>* warnings) {
  std::string report;
  for (int i = 0; i < count; ++i) {
    const MusicSettingKey& key = keys[i];
    char text[kSettingValueCapacity];
    // A key counts as present only when the read returns nonzero. The default passed in is empty
    // text.
    const bool present = ReadProfileString(kMusicSection, key.key, "", text, kSettingValueCapacity,
                                           iniPath.c_str()) != 0;
    // The value starts as the key's fallback, so an absent key prints the default.
    float value = key.fallback;
    const MusicValueState state =
        present ? ParseMusicValue(text, key, &value) : MusicValueState::kAbsent;
    char line[256];
    std::snprintf(line, sizeof line, "    [%s] %s = %g %s", kMusicSection, key.key, value,
                  key.unit);
    report += line;
    if (state == MusicValueState::kRead) {
      report += std::string(" (file: \"") + text + "\")\n";
    } else if (state == MusicValueState::kBad) {
      report += std::string(" (default; the file's \"") + text + "\" is not usable)\n";
      // The line buffer is reused for the range text only after its report line has been appended
      // to `report`.
      std::snprintf(line, sizeof line, "%g to %g", key.minimum, key.maximum);
      // The default in the warning is cut to a whole number, so a fallback of 2.5 would be shown
      // as 2.
      warnings->push_back(who + ": [" + kMusicSection + "] " + key.key + " = \"" + text +
                          "\" is not " + (key.wholeNumber ? "a whole number" : "a number") +
                          " from " + line + "; the plug-in uses the default " +
                          std::to_string(static_cast<int>(key.fallback)));
    } else {
      report += " (default)\n";
    }
  }
  return report;
}

}  // namespace kelvara::check
