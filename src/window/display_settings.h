// The optional [Display] section of settings.ini: how the window starts, what
// full screen means, the windowed size and the swap interval. Every key is
// optional and its default is the classic behaviour: ask "Run fullscreen?",
// switch the display to 640 x 480 at 16 bits for full screen, a 640 x 480
// window, swaps as fast as the driver allows. A value that is not accepted
// leaves its key at the default; the checker names it.
#pragma once

#include <string>

#include "common/settings_table.h"

namespace kelvara {

constexpr char kDisplaySection[] = "Display";

// "Start": whether to ask the full-screen question or give the answer.
enum class StartChoice { kAsk, kWindowed, kFullScreen };
// "FullScreen": the display-mode switch, or a borderless window over the
// whole monitor at the monitor's own resolution (Alt+Enter toggles it).
enum class FullScreenKind { kModeSwitch, kDesktop };
// "Picture": on a monitor of another shape than 4:3, the picture keeps its
// shape between black bars (fit) or is stretched over the whole screen (fill).
enum class PictureFit { kFit, kFill };
// "VSync": the words of a switch, the one for on first.
enum SwitchWord { kSwitchOn, kSwitchOff };

// Each word list is in the order of its enumeration above.
inline constexpr const char* kStartWords[] = {"ask", "windowed", "fullscreen", nullptr};
inline constexpr const char* kFullScreenWords[] = {"switch", "desktop", nullptr};
inline constexpr const char* kPictureWords[] = {"fit", "fill", nullptr};
inline constexpr const char* kSwitchWords[] = {"on", "off",  "yes",   "no",   "1",
                                               "0",  "true", "false", nullptr};

enum DisplayKey {
  kDisplayStart,
  kDisplayFullScreen,
  kDisplayPicture,
  kDisplayWindowWidth,
  kDisplayWindowHeight,
  kDisplayVSync,
  kDisplayKeyCount
};

// In DisplayKey order. Window sides outside 64 to 8192 are taken for typing
// mistakes.
inline constexpr SettingKey kDisplayKeys[] = {
    {kDisplaySection, "Start", 0.0f, 0.0f, 2.0f, "", nullptr, ValueKind::kWord, kStartWords},
    {kDisplaySection, "FullScreen", 0.0f, 0.0f, 1.0f, "", nullptr, ValueKind::kWord,
     kFullScreenWords},
    {kDisplaySection, "Picture", 0.0f, 0.0f, 1.0f, "", nullptr, ValueKind::kWord, kPictureWords},
    {kDisplaySection, "WindowWidth", 640.0f, 64.0f, 8192.0f, "pixels", nullptr,
     ValueKind::kWholeNumber},
    {kDisplaySection, "WindowHeight", 480.0f, 64.0f, 8192.0f, "pixels", nullptr,
     ValueKind::kWholeNumber},
    {kDisplaySection, "VSync", 1.0f, 0.0f, 1.0f, "", nullptr, ValueKind::kWord, kSwitchWords},
};
static_assert(sizeof(kDisplayKeys) / sizeof(kDisplayKeys[0]) == kDisplayKeyCount);

// A value that is not one of the key's words, or no plain whole number in
// range, leaves the key at its default. Values are read into 64 characters,
// far more than any of them needs.
inline constexpr SettingTable kDisplaySettings = {"settings.ini", kDisplayKeys, kDisplayKeyCount,
                                                  BadValue::kExact, 64};

constexpr int DisplayDefault(DisplayKey key) {
  return static_cast<int>(kDisplayKeys[key].fallback);
}

struct DisplaySettings {
  StartChoice start = static_cast<StartChoice>(DisplayDefault(kDisplayStart));
  FullScreenKind fullScreen = static_cast<FullScreenKind>(DisplayDefault(kDisplayFullScreen));
  PictureFit picture = static_cast<PictureFit>(DisplayDefault(kDisplayPicture));
  int windowWidth = DisplayDefault(kDisplayWindowWidth);
  int windowHeight = DisplayDefault(kDisplayWindowHeight);
  bool vsync = DisplayDefault(kDisplayVSync) == kSwitchOn;
};

// The settings and, per key, what the file said and whether it was taken.
struct DisplayReading {
  DisplaySettings settings;
  SettingReading keys[kDisplayKeyCount] = {};
};

// Applies one value of `key` (words compared without regard to ASCII case)
// to `settings`. Returns false, leaving `settings` alone, when the value is
// not one the key accepts.
bool ApplyDisplayValue(DisplayKey key, const char* text, DisplaySettings* settings);

// The value of `key` in `settings` as the file would say it: its first word,
// or the number.
std::string DisplayValueText(DisplayKey key, const DisplaySettings& settings);

// Reads the [Display] section of the INI file at `path` through the
// platform's profile reader. A missing file, section, key or an empty value
// leaves the default.
void ReadDisplaySettings(const char* path, DisplayReading* reading);
DisplaySettings ReadDisplaySettings(const char* path);

// Where the 4:3 picture goes in a client area of this size, in pixels from
// the bottom-left corner: centred and as large as fits for kFit, the whole
// area for kFill.
struct PictureRect {
  int x;
  int y;
  int width;
  int height;
};
PictureRect PlacePicture(int clientWidth, int clientHeight, PictureFit fit);

// True when `name` is one of the blank-separated words of `list` (an
// extension string); a null list has none.
bool ExtensionListed(const char* list, const char* name);

}  // namespace kelvara
