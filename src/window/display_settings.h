// The optional [Display] section of settings.ini: how the window starts, what
// full screen means, the windowed size and the swap interval. Every key is
// optional and its default is the classic behaviour: ask "Run fullscreen?",
// switch the display to 640 x 480 at 16 bits for full screen, a 640 x 480
// window, swaps as fast as the driver allows. A value that is not accepted
// leaves its key at the default; the checker names it.
#pragma once

#include <cstdint>
#include <string>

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

struct DisplaySettings {
  StartChoice start = StartChoice::kAsk;
  FullScreenKind fullScreen = FullScreenKind::kModeSwitch;
  PictureFit picture = PictureFit::kFit;
  int windowWidth = 640;
  int windowHeight = 480;
  bool vsync = false;
};

enum DisplayKey {
  kDisplayStart,
  kDisplayFullScreen,
  kDisplayPicture,
  kDisplayWindowWidth,
  kDisplayWindowHeight,
  kDisplayVSync,
  kDisplayKeyCount
};

// The defaults are those of DisplaySettings; DisplayValueText writes them.
struct DisplayKeyInfo {
  const char* key;
  const char* accepted;      // what the file may say, for messages
  const char* const* words;  // the words it takes (null-terminated), or null for a number
};
extern const DisplayKeyInfo kDisplayKeys[kDisplayKeyCount];

// Window sides outside this range are taken for typing mistakes.
constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 8192;

// Values are read into buffers of this size.
constexpr uint32_t kDisplayValueCapacity = 64;

enum class DisplayKeyState { kAbsent, kAccepted, kRejected };

// The settings and, per key, what the file said and whether it was taken.
struct DisplayReading {
  DisplaySettings settings;
  DisplayKeyState state[kDisplayKeyCount] = {};
  char text[kDisplayKeyCount][kDisplayValueCapacity] = {};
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

// The index of the [Display] key called `name` (ASCII case ignored), or -1.
int FindDisplayKey(const char* name);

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
