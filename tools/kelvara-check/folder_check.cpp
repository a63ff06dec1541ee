#include "folder_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "common/format_text.h"
#include "common/platform.h"
#include "image/bitmap_loader.h"
#include "music_check.h"

namespace kelvara::check {
namespace {

namespace fs = std::filesystem;

// The plug-in reads an animation's name into a buffer of this size.
constexpr uint32_t kNameCapacity = 1024;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool SameText(const std::string& a, const std::string& b) {
  return Lower(a) == Lower(b);
}

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(fs::path(path), std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool IsPowerOfTwo(int32_t value) {
  return value > 0 && (value & (value - 1)) == 0;
}

// "anim<digits>" without leading zeros gives its number; anything else 0.
int AnimationKeyNumber(const std::string& key) {
  const std::string lower = Lower(key);
  if (lower.size() < 5 || lower.compare(0, 4, "anim") != 0 || lower[4] == '0') return 0;
  int number = 0;
  for (size_t i = 4; i < lower.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(lower[i])) || number > 100000) return 0;
    number = number * 10 + (lower[i] - '0');
  }
  return number;
}

// Frame files are the name, a number and ".bmp"; gives the number's text, or
// empty for any other file.
std::string FrameNumberText(const std::string& file, const std::string& name) {
  const std::string lower = Lower(file);
  const std::string stem = Lower(name);
  if (lower.size() <= stem.size() + 4 || lower.compare(0, stem.size(), stem) != 0 ||
      lower.compare(lower.size() - 4, 4, ".bmp") != 0)
    return "";
  const std::string digits = lower.substr(stem.size(), lower.size() - stem.size() - 4);
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return "";
  return digits;
}

const char* CompressionName(uint32_t compression) {
  switch (compression) {
    case kBiRgb:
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

// Loads the frame series as the plug-in does: numbers from 1, the first file
// that does not load ends it.
void CheckFrames(const std::string& folder, AnimationCheck* animation, FolderCheck* check) {
  const std::string& name = animation->name;
  const std::string dir = folder + "/animations/" + name;
  for (int number = 1;; ++number) {
    const std::string file = name + std::to_string(number) + ".bmp";
    const std::string path = dir + "/" + file;
    const std::string pluginPath = ".\\animations\\" + name + "\\" + file;
    std::FILE* probe = std::fopen(path.c_str(), "r");
    if (!probe) {
      animation->seriesEnd = file + " is missing";
      break;
    }
    std::fclose(probe);
    MappedFile mapped;
    if (!MapFileReadOnly(path.c_str(), &mapped)) {
      char text[kOpenFailureCapacity];
      FormatOpenFailure(pluginPath.c_str(), text);
      const std::string message = Trim(text);
      animation->seriesEnd = file + " cannot be read (\"" + message + "\")";
      check->warnings.push_back(name + ": " + file + " cannot be read; the plug-in shows \"" +
                                message + "\" and the series ends there");
      break;
    }
    BitmapDescription description;
    RgbImage* image = nullptr;
    BitmapStatus status = DescribeBitmap(mapped.data, mapped.size, &description);
    if (status == BitmapStatus::kOk) status = DecodeBitmap(mapped.data, mapped.size, &image);
    UnmapFile(&mapped);
    if (status != BitmapStatus::kOk) {
      const std::string message = BitmapStatusMessage(status);
      animation->seriesEnd = file + " does not decode (\"" + message + "\")";
      check->warnings.push_back(name + ": " + file + " does not decode; the plug-in shows \"" +
                                message + "\" and the series ends there");
      break;
    }
    animation->frames.push_back(
        {number, file, image->width, image->height, description.bitCount, description.compression});
    FreeRgbImage(image);
  }

  // Files that look like frames but are never reached.
  std::error_code error;
  std::set<std::string> unreached;
  for (const auto& entry : fs::directory_iterator(fs::path(dir), error)) {
    const std::string file = entry.path().filename().string();
    const std::string digits = FrameNumberText(file, name);
    if (digits.empty()) continue;
    const bool leadingZero = digits.size() > 1 && digits[0] == '0';
    if (leadingZero || digits.size() > 9 ||
        std::atoi(digits.c_str()) > static_cast<int>(animation->frames.size()) + 1)
      unreached.insert(file);
  }
  if (!unreached.empty()) {
    std::string list;
    for (const auto& file : unreached) list += (list.empty() ? "" : ", ") + file;
    check->warnings.push_back(name + ": never loaded, the series ends at " +
                              animation->seriesEnd.substr(0, animation->seriesEnd.find(' ')) +
                              ": " + list);
  }

  std::set<std::string> rescaled;
  for (const auto& frame : animation->frames)
    if (!IsPowerOfTwo(frame.width) || !IsPowerOfTwo(frame.height))
      rescaled.insert(std::to_string(frame.width) + " x " + std::to_string(frame.height));
  for (const auto& size : rescaled)
    check->warnings.push_back(name + ": frames of " + size +
                              " are not powers of two; GL will rescale them");
}

void CheckSettings(const std::string& folder, AnimationCheck* animation, FolderCheck* check) {
  const std::string& name = animation->name;
  animation->iniPath = folder + "/animations/" + name + "/" + name + ".ini";
  for (const auto& key : kAnimationSettingKeys) {
    char text[kSettingValueCapacity];
    const uint32_t length = ReadProfileString(key.section, key.key, "", text, kSettingValueCapacity,
                                              animation->iniPath.c_str());
    SettingValue value{&key, key.fallback, length != 0, length != 0 ? text : ""};
    if (value.fromFile) {
      value.value = static_cast<float>(std::atof(text));
      char* end = nullptr;
      std::strtod(text, &end);
      if (end == text)
        check->warnings.push_back(name + ": [" + std::string(key.section) + "] " + key.key +
                                  " = \"" + text + "\" is not a number and reads as 0");
    }
    animation->settings.push_back(value);
  }
  animation->musicReport = ReportMusicKeys(animation->iniPath, kAnimationMusicKeys,
                                           kAnimationMusicSettingCount, name, &check->warnings);

  std::string text;
  animation->iniPresent = ReadWholeFile(animation->iniPath, &text);
  for (const auto& found : ScanIniKeys(text)) {
    bool known = false;
    for (const auto& key : kAnimationSettingKeys)
      known = known || (SameText(found.section, key.section) && SameText(found.key, key.key));
    known =
        known || (SameText(found.section, kMusicSection) &&
                  IsMusicKey(found.key.c_str(), kAnimationMusicKeys, kAnimationMusicSettingCount));
    if (!known)
      check->warnings.push_back(name + ": " + name + ".ini has the unknown key [" + found.section +
                                "] " + found.key);
  }
}

}  // namespace

std::vector<IniKey> ScanIniKeys(const std::string& text) {
  std::vector<IniKey> keys;
  std::string section;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    keys.push_back({section, Trim(line.substr(0, equals))});
  }
  return keys;
}

FolderCheck CheckDataFolder(const std::string& folder) {
  FolderCheck check;
  check.folder = folder;
  const std::string settingsPath = folder + "/settings.ini";
  std::string settingsText;
  const bool settingsPresent = ReadWholeFile(settingsPath, &settingsText);

  int listEnd = 1;
  for (;; ++listEnd) {
    char name[kNameCapacity];
    if (ReadProfileString("Animations", FormatText("anim%d", listEnd), "", name, kNameCapacity,
                          settingsPath.c_str()) == 0)
      break;
    AnimationCheck animation;
    animation.listNumber = listEnd;
    animation.name = name;
    CheckFrames(folder, &animation, &check);
    if (animation.frames.empty()) {
      std::string error = FormatText("No frames found for %s animation.", name);
      // The plug-in stops at the first animation that fails, and when that is
      // the first one it reports the list as empty instead.
      if (listEnd == 1) error += " (shown as \"Settings file missing or no animations to load.\")";
      check.errors.push_back(error);
    } else
      CheckSettings(folder, &animation, &check);
    check.animations.push_back(animation);
  }

  if (check.animations.empty()) {
    check.errors.push_back(settingsPresent ? "Settings file missing or no animations to load."
                                           : "Settings file missing or no animations to load. (" +
                                                 settingsPath + " not found)");
  } else if (check.animations.size() < 4) {
    check.warnings.push_back(
        "only " + std::to_string(check.animations.size()) +
        " animations: the fourth is drawn as the overlay and the first three take turns as the "
        "main layer, so a set of four or more is expected");
  }

  check.musicReport = ReportMusicKeys(settingsPath, kSetMusicKeys, kSetMusicSettingCount,
                                      "settings.ini", &check.warnings);
  for (const auto& found : ScanIniKeys(settingsText)) {
    if (SameText(found.section, kMusicSection) &&
        !IsMusicKey(found.key.c_str(), kSetMusicKeys, kSetMusicSettingCount))
      check.warnings.push_back("settings.ini has the unknown key [" + found.section + "] " +
                               found.key);
    if (!SameText(found.section, "Animations")) continue;
    const int number = AnimationKeyNumber(found.key);
    if (number > listEnd)
      check.warnings.push_back("settings.ini: " + found.key +
                               " is never read; the list ends at anim" + std::to_string(listEnd));
    else if (number == 0)
      check.warnings.push_back("settings.ini has the unknown key [" + found.section + "] " +
                               found.key);
  }
  return check;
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
    if (animation.frames.empty()) continue;
    out << "  settings from " << animation.iniPath << (animation.iniPresent ? "" : " (missing)")
        << ":\n";
    for (const auto& setting : animation.settings) {
      char value[64];
      std::snprintf(value, sizeof(value), "%g", setting.value);
      out << "    [" << setting.key->section << "] " << setting.key->key << " = " << value << " "
          << setting.key->unit;
      if (setting.fromFile)
        out << " (file: \"" << setting.text << "\")\n";
      else
        out << " (default)\n";
    }
    out << animation.musicReport;
  }
  out << "\nsettings from settings.ini:\n" << check.musicReport;
  out << "\n";
  if (!check.warnings.empty()) {
    out << "Warnings:\n";
    for (const auto& warning : check.warnings) out << "  " << warning << "\n";
  }
  if (check.startsUp()) {
    out << "The plug-in would start with " << check.animations.size() << " animation(s).\n";
  } else {
    out << "The plug-in would NOT start:\n";
    for (const auto& error : check.errors) out << "  " << error << "\n";
  }
  return out.str();
}

}  // namespace kelvara::check
