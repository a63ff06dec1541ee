// The optional [Music] keys as kelvara-check reports them: each key's value
// and where it came from, and a warning for a value the plug-in refuses.
#pragma once

#include <string>
#include <vector>

#include "anim/music_settings.h"

namespace kelvara::check {

// Report lines ("    [Music] Key = value unit (file: "text")") for the keys
// of the INI file at `iniPath`; warnings, prefixed by `who`, for bad values.
std::string ReportMusicKeys(const std::string& iniPath, const MusicSettingKey* keys, int count,
                            const std::string& who, std::vector<std::string>* warnings);

}  // namespace kelvara::check
