// The small borderless picture centred on the screen while the animations
// load. It paints itself once when constructed; loading pumps no messages.
#pragma once

#include <windows.h>

#include <cstdint>

namespace kelvara {

// Loading that lasts longer than this shows its progress on the splash.
constexpr uint32_t kSplashProgressDelayMs = 500;
// The progress bar, in the picture's grey field between the rule and the
// caption, clear of both texts.
constexpr RECT kSplashProgressBar = {8, 44, 282, 52};

class SplashWindow {
 public:
  // Loads bitmap resource `bitmapId` of `instance` and shows it centred on
  // the screen, painted by the time the constructor returns. When the bitmap
  // cannot be loaded there is nothing to show: no window is made.
  SplashWindow(HINSTANCE instance, HWND parentWindow, int bitmapId);
  // Destroys the window, then deletes the bitmap. The class stays registered.
  virtual ~SplashWindow();

  SplashWindow(const SplashWindow&) = delete;
  SplashWindow& operator=(const SplashWindow&) = delete;

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Called as frames load: `done` of `total`. Once loading has taken
  // kSplashProgressDelayMs, a bar over the picture shows how far it is
  // (repainted a few times a second at most). Each call also serves the
  // splash window's own waiting messages, so it stays responsive; the
  // rendering window's wait for the first frame.
  void ShowProgress(uint32_t done, uint32_t total);

  BITMAP bitmapInfo;
  HBITMAP bitmap;
  HWND window;
  uint32_t shownAt;       // clock when the splash appeared
  uint32_t lastProgress;  // clock of the last bar painted
  uint32_t progressDone;  // what the bar shows; total 0: no bar
  uint32_t progressTotal;
};

}  // namespace kelvara
