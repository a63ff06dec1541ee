// Checks a data folder by running the plug-in's own loading code on it: the
// list of animations in settings.ini, each animation's frame series and its
// INI settings, with message boxes recorded instead of shown and frames only
// decoded, not uploaded. Reports what the plug-in would load and show, and
// what is likely a mistake (gaps, unknown keys, bad values, frames GL will
// rescale).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/box_recorder.h"
#include "common/settings_table.h"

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
  const SettingKey* key;
  double value;      // what the plug-in uses
  bool fromFile;     // else the default
  std::string text;  // as the file has it
  bool fellBack;     // the file's text is not usable, so the default applies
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
  std::vector<AnimationCheck> animations;  // as far as the plug-in reads the list
  std::vector<RecordedBox> boxes;          // the plug-in's boxes while it loads
  std::vector<std::string> display;        // the [Display] settings, one line each
  std::vector<std::string> warnings;
  std::vector<std::string> errors;  // the start-up "Error" box's text, if any
  std::string musicReport;          // settings.ini's [Music] keys, one line each
  std::string memoryReport;         // settings.ini's [Memory] keys, one line each
  std::vector<std::string> memory;  // the textures' memory, the budget, preload or stream
  uint64_t memoryNeeded = 0;        // bytes the set's textures need
  uint64_t memoryBudget = 0;        // bytes
  bool streams = false;             // whether the plug-in would stream the set
  bool startsUp() const { return errors.empty(); }
};

// Runs the plug-in's loading in DIR/settings.ini and everything it lists.
// Shows no message box. The working directory is DIR meanwhile, as in the
// plug-in, and is restored afterwards.
FolderCheck CheckDataFolder(const std::string& folder);

// The report as text for people.
std::string FormatFolderCheck(const FolderCheck& check);

// Reads every key of `table` from the INI file at `iniPath` (a path as the
// plug-in forms it), in table order, and warns, naming `owner`, about text
// that is no number and values out of range (for a strict table, about every
// value the plug-in does not use).
std::vector<SettingValue> CheckSettingTable(const char* iniPath, const SettingTable& table,
                                            const std::string& owner,
                                            std::vector<std::string>* warnings);

// One setting's line: section, key, value and unit, and where it came from.
// For a table whose values must be exact ([Display]) the value is the
// file's own text when it is taken, and no unit is named.
std::string SettingLine(const SettingValue& setting, bool exact);

// One line per setting, indented, as SettingLine gives it.
std::string FormatSettings(const std::vector<SettingValue>& settings);

// Keys found in the INI text, as "section/key" pairs in file order.
struct IniKey {
  std::string section;
  std::string key;
};
std::vector<IniKey> ScanIniKeys(const std::string& text);

}  // namespace kelvara::check
