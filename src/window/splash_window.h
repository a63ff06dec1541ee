// The small borderless picture centred on the screen while the animations
// load. It paints itself once when constructed; loading pumps no messages.
#pragma once

#include <windows.h>

namespace kelvara {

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

  BITMAP bitmapInfo;
  HBITMAP bitmap;
  HWND window;
};

}  // namespace kelvara
