#include "window/splash_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "window_test_support.h"

namespace kelvara {
namespace {

using testing::DrainMessages;

constexpr char kClass[] = "VarurUzirevIvorurUzodo";
constexpr int kSplashId = 102;

HINSTANCE Self() {
  return GetModuleHandleA(nullptr);
}

// The picture's own pixels, decoded from the program's bitmap resource, as
// COLORREFs with (0, 0) at the top left.
std::vector<COLORREF> ResourcePixels(int* width, int* height) {
  HRSRC found = FindResourceA(Self(), MAKEINTRESOURCEA(kSplashId), MAKEINTRESOURCEA(2));
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(Self(), found)));
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
  const auto* palette = reinterpret_cast<const RGBQUAD*>(bytes + header->biSize);
  const BYTE* bits = bytes + header->biSize + 16 * sizeof(RGBQUAD);
  *width = header->biWidth;
  *height = header->biHeight;
  int stride = ((*width * 4 + 31) / 32) * 4;
  std::vector<COLORREF> pixels(*width * *height);
  for (int y = 0; y < *height; ++y) {
    const BYTE* row = bits + (*height - 1 - y) * stride;
    for (int x = 0; x < *width; ++x) {
      int index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0f;
      const RGBQUAD& c = palette[index];
      pixels[y * *width + x] = RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
  return pixels;
}

// Counts the pixels of the screen rectangle at (left, top) that differ from
// the picture, read back from the screen in one copy.
int ScreenDifferences(int left, int top) {
  int width, height;
  std::vector<COLORREF> expected = ResourcePixels(&width, &height);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP copy = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, copy);
  BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
  GdiFlush();
  int differences = 0;
  const auto* pixels = static_cast<const uint32_t*>(bits);
  for (int i = 0; i < width * height; ++i) {
    uint32_t p = pixels[i];  // 0x00RRGGBB
    if (RGB(p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff) != expected[i]) ++differences;
  }
  SelectObject(memory, previous);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return differences;
}

// The X server shows a newly mapped window a moment after Wine has painted
// it: give the screen up to two seconds to catch up.
int SettledScreenDifferences(int left, int top) {
  int differences = ScreenDifferences(left, top);
  for (int i = 0; i < 40 && differences != 0; ++i) {
    DrainMessages();
    Sleep(50);
    differences = ScreenDifferences(left, top);
  }
  return differences;
}

TEST(SplashWindow, ShowsThePictureCentredAsAToolWindow) {
  SplashWindow splash(Self(), nullptr, kSplashId);
  ASSERT_NE(splash.window, nullptr);
  ASSERT_NE(splash.bitmap, nullptr);
  EXPECT_EQ(splash.bitmapInfo.bmWidth, 290);
  EXPECT_EQ(splash.bitmapInfo.bmHeight, 98);
  EXPECT_EQ(GetWindowLongA(splash.window, GWL_USERDATA), reinterpret_cast<LONG>(&splash));

  const int x = (GetSystemMetrics(SM_CXSCREEN) - 290) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - 98) / 2;
  RECT rect;
  GetWindowRect(splash.window, &rect);
  EXPECT_EQ(rect.left, x);
  EXPECT_EQ(rect.top, y);
  EXPECT_EQ(rect.right - rect.left, 290);
  EXPECT_EQ(rect.bottom - rect.top, 98);
  EXPECT_TRUE(IsWindowVisible(splash.window));
  EXPECT_EQ(GetWindowLongA(splash.window, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_BORDER),
            static_cast<LONG>(WS_POPUP));
  EXPECT_TRUE(GetWindowLongA(splash.window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(GetUpdateRect(splash.window, nullptr, FALSE)) << "not painted on return";
  WNDCLASSEXA info = {};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetClassInfoExA(Self(), kClass, &info));
  EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(5));

  // What is on the screen is the picture, pixel for pixel.
  EXPECT_EQ(SettledScreenDifferences(x, y), 0);

  // Default activation handling would take the keyboard focus.
  SetFocus(nullptr);
  EXPECT_EQ(SendMessageA(splash.window, WM_ACTIVATE, WA_ACTIVE, 0), 0);
  EXPECT_EQ(GetFocus(), nullptr);

  // Covered in part by a black window, then uncovered: the whole picture is
  // painted again.
  HWND cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, x + 145, 0, 2000,
                               2000, nullptr, nullptr, Self(), nullptr);
  UpdateWindow(cover);
  DestroyWindow(cover);
  UpdateWindow(splash.window);
  DrainMessages();
  EXPECT_EQ(SettledScreenDifferences(x, y), 0);
}

TEST(SplashWindow, DestructionKeepsTheClassForASecondSplash) {
  HWND window;
  {
    SplashWindow first(Self(), nullptr, kSplashId);
    window = first.window;
    ASSERT_TRUE(IsWindow(window));
  }
  EXPECT_FALSE(IsWindow(window));
  WNDCLASSA info;
  EXPECT_TRUE(GetClassInfoA(Self(), kClass, &info));
  DrainMessages();

  SplashWindow second(Self(), nullptr, kSplashId);
  ASSERT_NE(second.window, nullptr);
  EXPECT_TRUE(IsWindowVisible(second.window));
  RECT rect;
  GetWindowRect(second.window, &rect);
  EXPECT_EQ(SettledScreenDifferences(rect.left, rect.top), 0);
}

TEST(SplashWindow, MissingBitmapShowsNothing) {
  DrainMessages();
  SplashWindow splash(Self(), nullptr, 4321);
  EXPECT_EQ(splash.bitmap, nullptr);
  EXPECT_EQ(splash.window, nullptr);
  EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);
}

}  // namespace
}  // namespace kelvara
