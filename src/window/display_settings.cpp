#include "window/display_settings.h"

#include <cstring>

#include "common/platform.h"
#include "common/text.h"

namespace kelvara {
namespace {

// One of `words` (null-terminated list) gives its index, else -1.
int WordIndex(const char* text, const char* const* words) {
  for (int i = 0; words[i]; ++i)
    if (SameIgnoringCase(text, words[i])) return i;
  return -1;
}

// Plain decimal digits only: "800px", "-5", "8e2" and "" are not sizes.
bool ParseSide(const char* text, int* side) {
  if (!*text) return false;
  long value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    if (value > kMaxWindowSide) return false;
  }
  if (value < kMinWindowSide) return false;
  *side = static_cast<int>(value);
  return true;
}

constexpr const char* kStartWords[] = {"ask", "windowed", "fullscreen", nullptr};
constexpr const char* kFullScreenWords[] = {"switch", "desktop", nullptr};
constexpr const char* kPictureWords[] = {"fit", "fill", nullptr};
// Off words first: an even index is off, an odd one on.
constexpr const char* kSwitchWords[] = {"off", "on",    "no",   "yes",  "0",
                                        "1",   "false", "true", nullptr};

}  // namespace

const DisplayKeyInfo kDisplayKeys[kDisplayKeyCount] = {
    {"Start", "ask, windowed or fullscreen", kStartWords},
    {"FullScreen", "switch or desktop", kFullScreenWords},
    {"Picture", "fit or fill", kPictureWords},
    {"WindowWidth", "a whole number from 64 to 8192", nullptr},
    {"WindowHeight", "a whole number from 64 to 8192", nullptr},
    {"VSync", "on or off", kSwitchWords},
};

bool ApplyDisplayValue(DisplayKey key, const char* text, DisplaySettings* settings) {
  if (key == kDisplayWindowWidth) return ParseSide(text, &settings->windowWidth);
  if (key == kDisplayWindowHeight) return ParseSide(text, &settings->windowHeight);
  const int index =
      key >= 0 && key < kDisplayKeyCount ? WordIndex(text, kDisplayKeys[key].words) : -1;
  if (index < 0) return false;
  if (key == kDisplayStart) settings->start = static_cast<StartChoice>(index);
  if (key == kDisplayFullScreen) settings->fullScreen = static_cast<FullScreenKind>(index);
  if (key == kDisplayPicture) settings->picture = static_cast<PictureFit>(index);
  if (key == kDisplayVSync) settings->vsync = index % 2 == 1;
  return true;
}

std::string DisplayValueText(DisplayKey key, const DisplaySettings& settings) {
  if (key < 0 || key >= kDisplayKeyCount) return "";
  const int value[kDisplayKeyCount] = {static_cast<int>(settings.start),
                                       static_cast<int>(settings.fullScreen),
                                       static_cast<int>(settings.picture),
                                       settings.windowWidth,
                                       settings.windowHeight,
                                       settings.vsync ? 1 : 0};
  const char* const* words = kDisplayKeys[key].words;
  return words ? words[value[key]] : std::to_string(value[key]);
}

void ReadDisplaySettings(const char* path, DisplayReading* reading) {
  *reading = DisplayReading{};
  for (int key = 0; key < kDisplayKeyCount; ++key) {
    char* text = reading->text[key];
    if (ReadProfileString(kDisplaySection, kDisplayKeys[key].key, "", text, kDisplayValueCapacity,
                          path) == 0) {
      reading->state[key] = DisplayKeyState::kAbsent;
    } else if (ApplyDisplayValue(static_cast<DisplayKey>(key), text, &reading->settings)) {
      reading->state[key] = DisplayKeyState::kAccepted;
    } else {
      reading->state[key] = DisplayKeyState::kRejected;
    }
  }
}

DisplaySettings ReadDisplaySettings(const char* path) {
  DisplayReading reading;
  ReadDisplaySettings(path, &reading);
  return reading.settings;
}

int FindDisplayKey(const char* name) {
  for (int key = 0; key < kDisplayKeyCount; ++key)
    if (SameIgnoringCase(name, kDisplayKeys[key].key)) return key;
  return -1;
}

PictureRect PlacePicture(int clientWidth, int clientHeight, PictureFit fit) {
  if (fit == PictureFit::kFill || clientWidth <= 0 || clientHeight <= 0)
    return {0, 0, clientWidth, clientHeight};
  // 4:3, rounded to the nearest pixel; the bars share what is left, the odd
  // pixel going to the right or top.
  if (clientWidth * 3 > clientHeight * 4) {
    const int width = (clientHeight * 8 + 3) / 6;
    return {(clientWidth - width) / 2, 0, width, clientHeight};
  }
  const int height = (clientWidth * 6 + 4) / 8;
  return {0, (clientHeight - height) / 2, clientWidth, height};
}

bool ExtensionListed(const char* list, const char* name) {
  if (!list || !*name) return false;
  const size_t length = std::strlen(name);
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == '\0' || at[length] == ' ';
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace kelvara
