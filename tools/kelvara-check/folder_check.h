// Checks a data folder the way the plug-in will read it: the list of
// animations in settings.ini, each animation's numbered frame files and its
// INI settings. Finds what stops the plug-in from starting and what is likely
// a mistake (gaps, unknown keys, frames GL will rescale).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "anim/animation_settings.h"

namespace kelvara::check {

struct FrameFile {
  int number;
  std::string file;  // name within the animation's folder
  int32_t width;
  int32_t height;
  uint16_t bitCount;
  uint32_t compression;
};

struct SettingValue {
  const AnimationSettingKey* key;
  float value;
  bool fromFile;     // else the default
  std::string text;  // as the file has it
};

struct AnimationCheck {
  int listNumber;  // n of the "anim<n>" key
  std::string name;
  std::vector<FrameFile> frames;  // the frames the plug-in loads, in order
  std::string seriesEnd;          // where and why the series ended
  std::string iniPath;
  bool iniPresent = false;
  std::vector<SettingValue> settings;  // in the plug-in's reading order
  std::string musicReport;             // its [Music] keys, one line each
};

struct FolderCheck {
  std::string folder;
  std::vector<AnimationCheck> animations;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;  // each one stops the plug-in's start
  std::string musicReport;          // settings.ini's [Music] keys, one line each
  bool startsUp() const { return errors.empty(); }
};

// Reads DIR/settings.ini and everything it lists. Shows no message box.
FolderCheck CheckDataFolder(const std::string& folder);

// The report as text for people.
std::string FormatFolderCheck(const FolderCheck& check);

// Keys found in the INI text, as "section/key" pairs in file order.
struct IniKey {
  std::string section;
  std::string key;
};
std::vector<IniKey> ScanIniKeys(const std::string& text);

}  // namespace kelvara::check
