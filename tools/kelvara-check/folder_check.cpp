/*
 * Checks a data folder by running the plug-in's own loading code against it and recording what
 * happens. CheckDataFolder makes the folder the working directory through InFolder, reads
 * settings.ini and plans memory. An AnimationSet then loads every listed animation through
 * RecordingLoader, which decodes each frame without uploading it, records its size and depth,
 * notes why the series ended and checks that animation's settings. A BoxRecorder captures the
 * message boxes the plug-in would show. Setting tables go through CheckSettingTable, which turns
 * rejected values into warnings, and FormatFolderCheck renders the whole FolderCheck as a text
 * report.
 */
#include "folder_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/memory_budget.h"
#include "common/ini_lines.h"
#include "common/last_error.h"
#include "common/platform.h"
#include "common/power_of_two.h"
#include "common/text.h"
#include "image/bitmap_loader.h"
#include "image/frame_series.h"
#include "window/display_settings.h"

namespace kelvara::check {
namespace {

namespace fs = std::filesystem;

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(fs::path(path), std::ios::binary);
  if (!in) return false;
  // Read as binary, so the text reaches the INI scanner byte for byte.
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Frame files are the name, a number and ".bmp"; gives the number's text, or
// empty for any other file.
std::string FrameNumberText(const std::string& file, const std::string& name) {
  // At least one character must sit between the name and ".bmp", both compared ignoring case:
  // "Walk12.BMP" with name "walk" gives "12", while "walk.bmp" and "walk1a.bmp" give empty.
  if (file.size() <= name.size() + 4 || !SameIgnoringCase(file.substr(0, name.size()), name) ||
      !SameIgnoringCase(file.substr(file.size() - 4), ".bmp"))
    return "";
  const std::string digits = file.substr(name.size(), file.size() - name.size() - 4);
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return "";
  return digits;
}

// A path as the plug-in forms it (".\\animations\\x\\x1.bmp"), relative to the
// data folder, as a path for this system under `folder`.
std::string FolderPath(const std::string& folder, const std::string& pluginPath) {
  // ".\\animations\\x\\x1.bmp" under "data" becomes "data/animations/x/x1.bmp"; a path without the
  // leading ".\\" is kept whole.
  std::string relative = pluginPath.rfind(".\\", 0) == 0 ? pluginPath.substr(2) : pluginPath;
  for (char& c : relative)
    if (c == '\\') c = '/';
  return folder + "/" + relative;
}

// The part after the last backslash.
std::string FileName(const std::string& pluginPath) {
  // Without a backslash, rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
  return pluginPath.substr(pluginPath.rfind('\\') + 1);
}

const char* CompressionName(uint32_t compression) {
  switch (compression) {
    case kBiRgb:
      // Uncompressed frames add nothing to the report line; every other code appends its name,
      // with unknown codes reported as compressed.
      return "";
    case kBiRle8:
      return ", RLE8";
    case kBiRle4:
      return ", RLE4";
    case kBiBitfields:
      return ", bit fields";
    default:
      return ", compressed";
  }
}

// The data folder as the working directory while alive, as in the plug-in.
class InFolder {
 public:
  // error_ is declared before previous_, so it is constructed first and can receive current_path's
  // error; the folder is entered only if the old directory was found, so the destructor always has
  // somewhere to return to.
  explicit InFolder(const std::string& folder) : previous_(fs::current_path(error_)) {
    if (!error_) fs::current_path(fs::path(folder), error_);
  }
  ~InFolder() {
    std::error_code ignored;
    // Nothing is restored after a failure, since a failed entry never changed the directory.
    if (!error_) fs::current_path(previous_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  bool entered() const { return !error_; }

 private:
  std::error_code error_;
  fs::path previous_;
};

// The plug-in's set loads every listed animation through this loader, which
// decodes the frames without uploading them and notes what it sees.
class RecordingLoader : public FrameLoader {
 public:
  RecordingLoader(FolderCheck* check, const BoxRecorder& boxes) : check_(check), boxes_(boxes) {}

  // The set calls this once per listed name, in order, so listNumber is the 1-based position;
  // seriesEnd keeps its first text only if LoadFrame never replaces it.
  int LoadAnimation(Animation* animation, const char* name) override {
    check_->animations.push_back(AnimationCheck{});
    AnimationCheck& entry = check_->animations.back();
    entry.listNumber = static_cast<int>(check_->animations.size());
    entry.name = name;
    entry.seriesEnd = "no frame path fits in " + std::to_string(kPathCapacity - 1) + " characters";
    // Cleared so the check of unreached frames never looks in the previous animation's folder.
    lastFramePath_.clear();
    const int result = animation->LoadFrom(name, *this);
    CheckUnreachedFrames(&entry);
    // Settings are checked only for an animation that loaded, meaning result 1; unreached frames
    // are checked either way.
    if (result == 1) CheckSettings(&entry);
    return result;
  }

  int32_t LoadFrame(const char* path, uint32_t* cell) override {
    AnimationCheck& entry = check_->animations.back();
    lastFramePath_ = path;
    const std::string file = FileName(path);
    // LoadBitmapIfPresent reports trouble with a file through a message box, so an unchanged box
    // count means the file is simply missing.
    const size_t boxesBefore = boxes_.boxes().size();
    RgbImage* image = LoadBitmapIfPresent(path);
    if (!image) {
      if (boxes_.boxes().size() == boxesBefore) {
        entry.seriesEnd = file + " is missing";
        return 0;
      }
      const std::string message = TrimSpace(boxes_.boxes().back().text);
      MappedFile mapped;
      // Whether the file can be mapped at all separates "cannot be read" from "does not decode".
      const bool readable = MapFileReadOnly(path, &mapped);
      UnmapFile(&mapped);
      const std::string why = readable ? " does not decode" : " cannot be read";
      entry.seriesEnd = file + why + " (\"" + message + "\")";
      check_->warnings.push_back(entry.name + ": " + file + why + "; the plug-in shows \"" +
                                 message + "\" and the series ends there");
      return 0;
    }
    BitmapDescription description{};
    MappedFile mapped;
    // Header details are best effort: if mapping fails, bitCount and compression stay zero from
    // the value-initialisation.
    if (MapFileReadOnly(path, &mapped)) DescribeBitmap(mapped.data, mapped.size, &description);
    UnmapFile(&mapped);
    // The 1-based frame number goes into the record and into *cell.
    const int number = static_cast<int>(entry.frames.size()) + 1;
    entry.frames.push_back(
        {number, file, image->width, image->height, description.bitCount, description.compression});
    FreeRgbImage(image);
    *cell = static_cast<uint32_t>(number);
    // Returns 1 only after a frame is recorded; both failure paths above return 0 after setting
    // seriesEnd.
    return 1;
  }

 private:
  // Files that look like frames but are never reached, and frames GL rescales.
  void CheckUnreachedFrames(AnimationCheck* entry) {
    const std::string& name = entry->name;
    std::error_code error;
    std::set<std::string> unreached;
    if (!lastFramePath_.empty()) {
      // The folder of the last frame path tried, resolved against the data folder that InFolder
      // made current.
      const fs::path dir = fs::path(FolderPath(".", lastFramePath_)).parent_path();
      // With the error_code overload, an unreadable folder yields no entries instead of throwing.
      for (const auto& found : fs::directory_iterator(dir, error)) {
        const std::string file = found.path().filename().string();
        const std::string digits = FrameNumberText(file, name);
        if (digits.empty()) continue;
        const bool leadingZero = digits.size() > 1 && digits[0] == '0';
        // With 5 frames loaded, the series stopped at name6.bmp: name7.bmp and name007.bmp count
        // as unreached, but name6.bmp does not. Leading zeros are never in the numbers the plug-in
        // forms, and the 9-digit limit keeps atoi within int.
        if (leadingZero || digits.size() > 9 ||
            std::atoi(digits.c_str()) > static_cast<int>(entry->frames.size()) + 1)
          unreached.insert(file);
      }
    }
    if (!unreached.empty()) {
      std::string list;
      for (const auto& file : unreached) list += (list.empty() ? "" : ", ") + file;
      check_->warnings.push_back(name + ": never loaded, the series ends at " +
                                 FileName(lastFramePath_) + ": " + list);
    }

    std::set<std::string> rescaled;
    // A set, so each size that is not a power of two warns once, in the text's sorted order.
    for (const auto& frame : entry->frames)
      if (!IsPowerOfTwo(frame.width) || !IsPowerOfTwo(frame.height))
        rescaled.insert(std::to_string(frame.width) + " x " + std::to_string(frame.height));
    for (const auto& size : rescaled)
      check_->warnings.push_back(name + ": frames of " + size +
                                 " are not powers of two; GL will rescale them");
  }

  void CheckSettings(AnimationCheck* entry) {
    const std::string& name = entry->name;
    char path[kPathCapacity];
    FormatSettingsPath(name.c_str(), path);
    // iniPath is the path shown in the report, under the real folder; reading uses the plug-in's
    // relative path because the working directory is the data folder.
    entry->iniPath = FolderPath(check_->folder, path);
    // Both tables are read from the same file and append to the shared warning list.
    entry->settings = CheckSettingTable(path, kAnimationSettings, name, &check_->warnings);
    entry->musicReport =
        FormatSettings(CheckSettingTable(path, kAnimationMusicSettings, name, &check_->warnings));

    std::string text;
    entry->iniPresent = ReadWholeFile(FolderPath(".", path), &text);
    // A key that neither table knows, in any section, is warned about once for every time it
    // appears.
    for (const auto& found : ScanIniKeys(text)) {
      const char* section = found.section.c_str();
      const char* key = found.key.c_str();
      if (FindSettingKey(kAnimationSettings, section, key) < 0 &&
          FindSettingKey(kAnimationMusicSettings, section, key) < 0)
        check_->warnings.push_back(name + ": " + name + ".ini has the unknown key [" +
                                   found.section + "] " + found.key);
    }
  }

  FolderCheck* check_;
  const BoxRecorder& boxes_;
  std::string lastFramePath_;
};

// Keys of the list section that the plug-in never reads.
void CheckListKeys(const std::string& settingsText, int listEnd, FolderCheck* check) {
  for (const auto& found : ScanIniKeys(settingsText)) {
    if (!SameIgnoringCase(found.section, kAnimationListSection)) continue;
    const int number = NumberedKey(found.key, kAnimationKeyPrefix);
    // Keys numbered past listEnd are never read; a result of 0 is reported as an unknown key;
    // numbers from 1 to listEnd pass silently.
    if (number > listEnd)
      check->warnings.push_back("settings.ini: " + found.key +
                                " is never read; the list ends at anim" + std::to_string(listEnd));
    else if (number == 0)
      check->warnings.push_back("settings.ini has the unknown key [" + found.section + "] " +
                                found.key);
  }
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

// What a key takes, as its warning says it: "fit or fill", "a whole number
// from 64 to 8192".
std::string AcceptedValues(const SettingKey& key) {
  if (key.kind != ValueKind::kWord)
    return std::string(key.kind == ValueKind::kWholeNumber ? "a whole number" : "a number") +
           " from " + Number(key.min) + " to " + Number(key.max);
  std::string words;
  const int last = static_cast<int>(key.max);
  // As for display keys, max is the index of the last word.
  for (int w = 0; w <= last; ++w)
    words += (w == 0 ? "" : w == last ? " or " : ", ") + std::string(key.words[w]);
  return words;
}

}  // namespace

std::vector<SettingValue> CheckSettingTable(const char* iniPath, const SettingTable& table,
                                            const std::string& owner,
                                            std::vector<std::string>* warnings) {
  std::vector<SettingValue> values;
  for (size_t i = 0; i < table.count; ++i) {
    const SettingKey& key = table.keys[i];
    const SettingReading reading = ReadSetting(iniPath, table, i);
    // kAsRead tables take every value as it is read, so nothing falls back there; other tables
    // fall back when the reading is not usable.
    const bool fellBack = table.badValue != BadValue::kAsRead && !reading.usable;
    values.push_back({&key, reading.value, reading.fromFile, reading.text, fellBack});
    // Defaults are not judged; only values that were found in the file can raise a warning.
    if (!reading.fromFile) continue;
    const std::string where =
        owner + ": [" + key.section + "] " + key.key + " = \"" + reading.text + "\"";
    const std::string fallback = SettingValueText(key, key.fallback);
    // kExact and kStrict warn only about a fallback, with different wording; word keys that fall
    // back get a "none of" warning; the remaining cases describe numbers.
    if (table.badValue == BadValue::kExact) {
      if (fellBack)
        warnings->push_back(where + " is not " + AcceptedValues(key) + "; the default " + fallback +
                            " is used");
      continue;
    }
    if (fellBack && key.kind == ValueKind::kWord) {
      warnings->push_back(where + " is none of " + AcceptedValues(key) +
                          "; the plug-in uses the default " + fallback);
      continue;
    }
    if (table.badValue == BadValue::kStrict) {
      if (fellBack)
        warnings->push_back(where + " is not " + AcceptedValues(key) +
                            "; the plug-in uses the default " + fallback);
      continue;
    }
    // Under kDefault an unusable value gives way to the key's fallback; otherwise the plug-in
    // keeps reading.value, which the warning quotes.
    const std::string gives = table.badValue == BadValue::kDefault
                                  ? "the default " + Number(key.fallback) + " applies"
                                  : "the plug-in uses " + Number(reading.value);
    // A number within range produces no warning.
    if (!reading.isNumber)
      warnings->push_back(where + " is not a number; " +
                          (table.badValue == BadValue::kDefault ? gives : "it reads as 0"));
    else if (!reading.inRange)
      warnings->push_back(where + " is outside " + Number(key.min) + " to " + Number(key.max) +
                          "; " + gives);
  }
  return values;
}

std::vector<IniKey> ScanIniKeys(const std::string& text) {
  std::vector<IniKey> keys;
  std::string section;
  // A section carries over to the keys that follow it, and keys before any section get an empty
  // section; an unclosed header still switches the section, and a key line without "=" is skipped.
  IniLineScanner lines(text.data(), text.size());
  for (IniLine line; lines.Next(&line);) {
    const std::string name(line.nameBegin, line.nameLength());
    if (line.kind == IniLineKind::kSection || line.kind == IniLineKind::kUnclosedSection)
      section = name;
    else if (line.kind == IniLineKind::kKey && line.equals)
      keys.push_back({section, name});
  }
  return keys;
}

namespace {
// The memory the set's textures need, the budget and the mode, as the
// plug-in works them out before it loads.
void CheckMemory(FolderCheck* check) {
  const std::vector<SettingValue> keys =
      CheckSettingTable(kSettingsPath, kMemorySettings, "settings.ini", &check->warnings);
  check->memoryReport = FormatSettings(keys);
  // CheckSettingTable returns one value per table key, in table order, so the table's index works
  // here.
  const SettingValue& mode = keys[kMemoryMode];
  // The plug-in's own planning is run on the same file, so the totals and the choice to stream
  // match what it would do.
  const SetMemoryPlan plan = PlanSetMemory(ReadMemorySettings(kSettingsPath));
  size_t frames = 0;
  for (const auto& animation : plan.animations)
    for (uint64_t bytes : animation.frameBytes) frames += bytes > 0 ? 1 : 0;
  check->memoryNeeded = plan.totalBytes;
  check->memoryBudget = plan.budgetBytes;
  check->streams = plan.stream;
  check->memory.push_back(
      "textures need " + std::to_string(WholeMiB(plan.totalBytes)) + " MiB for " +
      std::to_string(frames) +
      " frame(s) (4 bytes a pixel at GL's sides, a third more for mipmaps), budget " +
      std::to_string(WholeMiB(plan.budgetBytes)) + " MiB");
  std::string how;
  if (plan.stream) {
    how =
        "the plug-in would stream: the first frame of each animation at start, the others "
        "as they come up, within the budget";
  } else {
    how = "the plug-in would preload every frame at start";
  }
  // The mode is named only when the file set it and it was accepted; otherwise any streaming is
  // explained by the set's size.
  if (mode.fromFile && !mode.fellBack)
    how += std::string(" ([Memory] Mode=") +
           MemoryModeName(static_cast<MemoryMode>(static_cast<int32_t>(mode.value))) + ")";
  else if (plan.stream)
    how += " (the set is larger than the budget)";
  check->memory.push_back(how);
  if (!plan.error.empty()) check->errors.push_back(plan.error);
}
}  // namespace

FolderCheck CheckDataFolder(const std::string& folder) {
  FolderCheck check;
  check.folder = folder;
  // While inFolder lives, every relative path below, the set's loading included, resolves against
  // the data folder; the old working directory returns when it goes out of scope.
  InFolder inFolder(folder);
  if (!inFolder.entered()) {
    check.errors.push_back("cannot open the folder " + folder);
    return check;
  }

  BoxRecorder boxes;
  std::string settingsText;
  if (!ReadWholeFile(FolderPath(".", kSettingsPath), &settingsText))
    check.warnings.push_back("settings.ini not found in " + folder);
  // Memory is checked before loading, so a plan error is already in `errors` when the set fails.
  CheckMemory(&check);
  {
    // The block ends the loader's and the set's lifetimes before the recorded boxes are copied
    // out.
    RecordingLoader loader(&check, boxes);
    AnimationSet set;
    // A set that cannot fit fails before anything loads; its frames are
    // still described.
    if (set.LoadWith(loader) != 1 && check.errors.empty())
      check.errors.push_back(GetLastErrorText());
  }
  check.boxes = boxes.boxes();

  if (check.startsUp()) {
    if (check.animations.size() < 4)
      check.warnings.push_back(
          "only " + std::to_string(check.animations.size()) +
          " animations: the fourth is drawn as the overlay and the first three take turns as the "
          "main layer, so a set of four or more is expected");
    // All loaded, so the list ended at the first key missing or empty.
    CheckListKeys(settingsText, static_cast<int>(check.animations.size()) + 1, &check);
  }

  for (const SettingValue& setting :
       CheckSettingTable(kSettingsPath, kDisplaySettings, "settings.ini", &check.warnings))
    check.display.push_back(SettingLine(setting, true));
  // Only [Display] keys are checked here; other sections are handled by their own tables below.
  for (const auto& found : ScanIniKeys(settingsText))
    if (SameIgnoringCase(found.section, kDisplaySection) &&
        FindSettingKey(kDisplaySettings, kDisplaySection, found.key.c_str()) < 0)
      check.warnings.push_back(std::string("settings.ini has the unknown key [") + kDisplaySection +
                               "] " + found.key);

  check.musicReport = FormatSettings(
      CheckSettingTable(kSettingsPath, kSetMusicSettings, "settings.ini", &check.warnings));
  for (const auto& found : ScanIniKeys(settingsText)) {
    // [Music] and [Memory] keys are each checked against their own table; sections with other
    // names are not checked here.
    if ((SameIgnoringCase(found.section, kMusicSection) &&
         FindSettingKey(kSetMusicSettings, kMusicSection, found.key.c_str()) < 0) ||
        (SameIgnoringCase(found.section, kMemorySection) &&
         FindSettingKey(kMemorySettings, kMemorySection, found.key.c_str()) < 0))
      check.warnings.push_back("settings.ini has the unknown key [" + found.section + "] " +
                               found.key);
  }
  return check;
}

std::string SettingLine(const SettingValue& setting, bool exact) {
  const SettingKey& key = *setting.key;
  std::string line = "[" + std::string(key.section) + "] " + key.key + " = ";
  // Exact lines quote the file's own text; the others show the value as used, with its unit.
  if (exact) {
    // The file's own text when it is taken; a default, and why.
    if (!setting.fromFile) return line + SettingValueText(key, key.fallback) + " (default)";
    if (!setting.fellBack) return line + setting.text + " (file)";
    return line + SettingValueText(key, key.fallback) + " (default; the file's \"" + setting.text +
           "\" is not accepted)";
  }
  const std::string unit = key.unit;
  // The value is formatted from setting.value, so a number the file wrote as "30.0" shows as the
  // key formats it.
  line += SettingValueText(key, setting.value) + (unit.empty() ? "" : " " + unit);
  if (setting.fellBack)
    return line + " (default; the file's \"" + setting.text + "\" is not usable)";
  return line + (setting.fromFile ? " (file: \"" + setting.text + "\")" : " (default)");
}

std::string FormatSettings(const std::vector<SettingValue>& settings) {
  std::string text;
  for (const auto& setting : settings) text += "    " + SettingLine(setting, false) + "\n";
  return text;
}

std::string FormatFolderCheck(const FolderCheck& check) {
  std::ostringstream out;
  out << "Data folder: " << check.folder << "\n";
  out << check.animations.size() << " animation(s) listed in settings.ini\n";
  for (const auto& animation : check.animations) {
    out << "\nanim" << animation.listNumber << " = " << animation.name << "\n";
    out << "  frames: " << animation.frames.size() << "\n";
    // Runs of frames that share size and depth, one line each.
    for (size_t i = 0; i < animation.frames.size();) {
      size_t j = i + 1;
      const FrameFile& first = animation.frames[i];
      while (j < animation.frames.size() && animation.frames[j].width == first.width &&
             animation.frames[j].height == first.height &&
             animation.frames[j].bitCount == first.bitCount &&
             animation.frames[j].compression == first.compression)
        ++j;
      out << "    " << first.file;
      if (j - i > 1) out << " .. " << animation.frames[j - 1].file;
      out << ": " << first.width << " x " << first.height << ", " << first.bitCount << " bits"
          << CompressionName(first.compression) << "\n";
      i = j;
    }
    out << "  series ended: " << animation.seriesEnd << "\n";
    // Settings are listed only for animations that have frames.
    if (animation.frames.empty()) continue;
    out << "  settings from " << animation.iniPath << (animation.iniPresent ? "" : " (missing)")
        << ":\n";
    out << FormatSettings(animation.settings);
    out << animation.musicReport;
  }
  out << "\nsettings from settings.ini:\n" << check.musicReport;
  out << "\nmemory:\n" << check.memoryReport;
  for (const auto& line : check.memory) out << "  " << line << "\n";
  out << "\ndisplay settings from settings.ini:\n";
  for (const auto& line : check.display) out << "  " << line << "\n";
  out << "\n";
  if (!check.warnings.empty()) {
    out << "Warnings:\n";
    for (const auto& warning : check.warnings) out << "  " << warning << "\n";
  }
  if (!check.boxes.empty()) {
    out << "Message boxes the plug-in would show while loading:\n";
    for (const auto& box : check.boxes)
      out << "  " << box.caption << ": " << TrimSpace(box.text) << "\n";
  }
  // The verdict comes last, after the warnings and message boxes that explain it.
  if (check.startsUp()) {
    out << "The plug-in would start with " << check.animations.size() << " animation(s).\n";
  } else {
    out << "The plug-in would NOT start; it shows \"Error\":\n";
    for (const auto& error : check.errors) out << "  " << error << "\n";
  }
  return out.str();
}

}  // namespace kelvara::check
