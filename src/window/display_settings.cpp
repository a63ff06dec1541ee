/*
 * Converts settings.ini's [Display] section between text and DisplaySettings, and places the 4:3
 * picture in a client area. Each key is addressed by its DisplayKey index. Values go in through
 * SetDisplayValue and come out through DisplayValue; word keys are stored as the word's place in
 * the key's word list. ReadDisplaySettings applies each key's reading from the shared settings
 * table. ApplyDisplayValue keeps one text value only when the parse marks it fromFile and usable.
 */
#include "window/display_settings.h"

#include <cstring>

namespace kelvara {
namespace {

// The value of `key` as its table row numbers it: a word's place, or the
// number itself.
int DisplayValue(DisplayKey key, const DisplaySettings& settings) {
  // Must list the members in DisplayKey order, because the key indexes this array.
  const int values[kDisplayKeyCount] = {static_cast<int>(settings.start),
                                        static_cast<int>(settings.fullScreen),
                                        static_cast<int>(settings.picture),
                                        settings.windowWidth,
                                        settings.windowHeight,
                                        settings.vsync ? kSwitchOn : kSwitchOff};
  // Callers check the key with IsDisplayKey first, so the index stays within the array.
  return values[key];
}

void SetDisplayValue(DisplayKey key, int value, DisplaySettings* settings) {
  if (key == kDisplayStart) settings->start = static_cast<StartChoice>(value);
  if (key == kDisplayFullScreen) settings->fullScreen = static_cast<FullScreenKind>(value);
  if (key == kDisplayPicture) settings->picture = static_cast<PictureFit>(value);
  if (key == kDisplayWindowWidth) settings->windowWidth = value;
  if (key == kDisplayWindowHeight) settings->windowHeight = value;
  if (key == kDisplayVSync) settings->vsync = value == kSwitchOn;
}

bool IsDisplayKey(DisplayKey key) {
  return key >= 0 && key < kDisplayKeyCount;
}

}  // namespace

bool ApplyDisplayValue(DisplayKey key, const char* text, DisplaySettings* settings) {
  if (!IsDisplayKey(key)) return false;
  // `name` is dereferenced, so it must not be null.
  const SettingReading reading = ParseSetting(text, kDisplaySettings.keys[key], BadValue::kExact);
  if (!reading.fromFile || !reading.usable) return false;
  SetDisplayValue(key, static_cast<int>(reading.value), settings);
  return true;
}

std::string DisplayValueText(DisplayKey key, const DisplaySettings& settings) {
  if (!IsDisplayKey(key)) return "";
  return SettingValueText(kDisplayKeys[key], DisplayValue(key, settings));
}

void ReadDisplaySettings(const char* path, DisplayReading* reading) {
  *reading = DisplayReading{};
  for (int key = 0; key < kDisplayKeyCount; ++key) {
    reading->keys[key] = ReadSetting(path, kDisplaySettings, key);
    SetDisplayValue(DisplayKey(key), static_cast<int>(reading->keys[key].value),
                    &reading->settings);
  }
}

DisplaySettings ReadDisplaySettings(const char* path) {
  DisplayReading reading;
  ReadDisplaySettings(path, &reading);
  return reading.settings;
}

PictureRect PlacePicture(int clientWidth, int clientHeight, PictureFit fit) {
  if (fit == PictureFit::kFill || clientWidth <= 0 || clientHeight <= 0)
    return {0, 0, clientWidth, clientHeight};
  // 4:3, rounded to the nearest pixel; the bars share what is left, the odd
  // pixel going to the right or top.
  if (clientWidth * 3 > clientHeight * 4) {
    // (h*8+3)/6 is h*4/3 rounded to the nearest pixel. For example, 1920 x 1080 gives width 8643/6
    // = 1440 and x = 240.
    const int width = (clientHeight * 8 + 3) / 6;
    return {(clientWidth - width) / 2, 0, width, clientHeight};
  }
  // (w*6+4)/8 is w*3/4 rounded. For example, 800 x 1000 gives height 600 and y = 200.
  const int height = (clientWidth * 6 + 4) / 8;
  return {0, (clientHeight - height) / 2, clientWidth, height};
}

bool ExtensionListed(const char* list, const char* name) {
  if (!list || !*name) return false;
  const size_t length = std::strlen(name);
  // A hit that is only part of a longer word fails the boundary tests, and the search resumes past
  // it.
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == '\0' || at[length] == ' ';
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace kelvara
