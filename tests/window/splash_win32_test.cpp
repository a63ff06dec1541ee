// The splash: the committed picture's exact format and layout, and the
// window that shows it.
#include "window/splash_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/platform.h"
#include "window_test_support.h"

namespace kelvara {
namespace {

using testing::DrainMessages;

constexpr char kClass[] = "VarurUzirevIvorurUzodo";
constexpr int kSplashId = 102;
constexpr int kWidth = 290;
constexpr int kHeight = 98;
constexpr int kStride = 148;
constexpr uint32_t kPixelOffset = 14 + 40 + 16 * 4;
constexpr uint32_t kBlack = 0x000000, kLightGrey = 0xc0c0c0, kMidGrey = 0x808080, kWhite = 0xffffff;

HINSTANCE Self() {
  return GetModuleHandleA(nullptr);
}

// The committed picture file, which the test program also embeds as its
// bitmap 102.
class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream file(KELVARA_SPLASH_FILE, std::ios::binary);
    ASSERT_TRUE(file) << KELVARA_SPLASH_FILE;
    bytes_.assign(std::istreambuf_iterator<char>(file), {});
    ASSERT_EQ(bytes_.size(), kPixelOffset + kStride * kHeight);
  }
  uint32_t U32(size_t at) const {
    return bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 |
           static_cast<uint32_t>(bytes_[at + 3]) << 24;
  }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
  // Colour (0xRRGGBB, through the colour table) at (x, y), y from the top.
  uint32_t At(int x, int y) const {
    const uint8_t pair = bytes_[kPixelOffset + (kHeight - 1 - y) * kStride + x / 2];
    const size_t entry = 54 + 4 * (x % 2 == 0 ? pair >> 4 : pair & 0x0f);  // blue, green, red
    return bytes_[entry + 2] << 16 | bytes_[entry + 1] << 8 | bytes_[entry];
  }

  // Counts the pixels of the screen rectangle at (left, top) that differ
  // from the picture, read back from the screen in one copy.
  int ScreenDifferences(int left, int top) const {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP copy = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, kWidth, kHeight, screen, left, top, SRCCOPY);
    GdiFlush();
    int differences = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((static_cast<const uint32_t*>(bits)[y * kWidth + x] & 0xffffff) != At(x, y))
          ++differences;
    SelectObject(memory, previous);
    DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return differences;
  }

  // The X server shows a newly mapped window a moment after Wine has painted
  // it: give the screen up to two seconds to catch up.
  int SettledScreenDifferences(int left, int top) const {
    int differences = ScreenDifferences(left, top);
    for (int i = 0; i < 40 && differences != 0; ++i) {
      DrainMessages();
      Sleep(50);
      differences = ScreenDifferences(left, top);
    }
    return differences;
  }

  std::vector<uint8_t> bytes_;
};

TEST_F(Splash, PictureHeadersDescribeA4BitBottomUpPicture) {
  EXPECT_EQ(bytes_[0], 'B');
  EXPECT_EQ(bytes_[1], 'M');
  EXPECT_EQ(U32(2), bytes_.size());
  EXPECT_EQ(U32(10), kPixelOffset);
  EXPECT_EQ(U32(14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(static_cast<int32_t>(U32(18)), kWidth);
  EXPECT_EQ(static_cast<int32_t>(U32(22)), kHeight);  // positive: bottom-up
  EXPECT_EQ(U16(26), 1);                              // planes
  EXPECT_EQ(U16(28), 4);                              // bits per pixel
  EXPECT_EQ(U32(30), 0u);                             // BI_RGB, uncompressed
  EXPECT_EQ(U32(34), static_cast<uint32_t>(kStride * kHeight));
  EXPECT_TRUE(U32(46) == 0 || U32(46) == 16);
  // The standard 16-colour table, stored blue, green, red, reserved.
  const uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xc0c0c0, 0x808080, 0xff0000, 0x00ff00, 0xffff00,
                                 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(U32(54 + 4 * i), standard[i]) << "entry " << i;
}

TEST_F(Splash, PictureFrameRuleAndFieldAreWhereTheyBelong) {
  for (int x = 0; x < kWidth; ++x) {
    EXPECT_EQ(At(x, 0), kBlack);
    EXPECT_EQ(At(x, kHeight - 1), kBlack);
    if (x == 0 || x == kWidth - 1) continue;
    EXPECT_EQ(At(x, 1), kLightGrey);
    EXPECT_EQ(At(x, kHeight - 2), kLightGrey);
    if (x > 1 && x < kWidth - 2) {
      EXPECT_EQ(At(x, 32), kWhite) << x;
    }
  }
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_EQ(At(0, y), kBlack);
    EXPECT_EQ(At(kWidth - 1, y), kBlack);
    if (y == 0 || y == kHeight - 1) continue;
    EXPECT_EQ(At(1, y), kLightGrey);
    EXPECT_EQ(At(kWidth - 2, y), kLightGrey);
  }

  // Only grey and white inside; the title's ink starts near (6, 6) and the
  // caption's ink ends near 6 from the right and 4 from the bottom.
  int titleLeft = kWidth, titleTop = kHeight, captionRight = 0, captionBottom = 0;
  int field = 0;
  for (int y = 2; y < kHeight - 2; ++y) {
    for (int x = 2; x < kWidth - 2; ++x) {
      const uint32_t c = At(x, y);
      ASSERT_TRUE(c == kMidGrey || c == kWhite) << x << "," << y;
      if (c == kMidGrey) ++field;
      if (c != kWhite || y == 32) continue;
      if (y < 32) {
        titleLeft = std::min(titleLeft, x);
        titleTop = std::min(titleTop, y);
      } else {
        captionRight = std::max(captionRight, x);
        captionBottom = std::max(captionBottom, y);
      }
    }
  }
  EXPECT_NEAR(titleLeft, 6, 2);
  EXPECT_NEAR(titleTop, 6, 2);
  EXPECT_NEAR(kWidth - 1 - captionRight, 6, 2);
  EXPECT_NEAR(kHeight - 1 - captionBottom, 4, 2);
  EXPECT_GT(field, (kWidth - 4) * (kHeight - 4) * 3 / 4) << "the field is mostly grey";
}

TEST_F(Splash, WindowShowsThePictureCentredAsAToolWindow) {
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

uint32_t g_now = 0;
uint32_t ReadNow() {
  return g_now;
}

// A load that outlasts half a second gets a bar over the picture's grey
// field; before that the picture shows alone, pixel for pixel.
TEST_F(Splash, ALongLoadShowsItsProgressOverThePictureAndAShortOneDoesNot) {
  g_now = 1000;
  SetClockForTesting(&ReadNow);
  {
    SplashWindow splash(Self(), nullptr, kSplashId);
    ASSERT_NE(splash.window, nullptr);
    RECT rect;
    GetWindowRect(splash.window, &rect);
    g_now += kSplashProgressDelayMs - 1;
    splash.ShowProgress(3, 10);
    EXPECT_EQ(splash.progressTotal, 0u);
    EXPECT_EQ(SettledScreenDifferences(rect.left, rect.top), 0) << "too early for a bar";

    g_now += 1;
    splash.ShowProgress(5, 10);
    EXPECT_EQ(splash.progressDone, 5u);
    EXPECT_EQ(splash.progressTotal, 10u);
    const RECT bar = kSplashProgressBar;
    const int area = (bar.right - bar.left) * (bar.bottom - bar.top);
    int differences = 0;
    for (int i = 0; i < 40 && differences < area / 2; ++i) {
      DrainMessages();
      Sleep(50);
      differences = ScreenDifferences(rect.left, rect.top);
    }
    // The bar covers grey field only; the picture around it is untouched.
    EXPECT_GE(differences, area / 2);
    EXPECT_LE(differences, area);

    // Repainted at most every 100 ms, except for the last frame.
    g_now += 10;
    splash.ShowProgress(6, 10);
    EXPECT_EQ(splash.progressDone, 5u);
    splash.ShowProgress(10, 10);
    EXPECT_EQ(splash.progressDone, 10u);
  }
  SetClockForTesting(nullptr);
}

TEST_F(Splash, WindowDestructionKeepsTheClassForASecondSplash) {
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

TEST_F(Splash, WindowMissingBitmapShowsNothing) {
  DrainMessages();
  SplashWindow splash(Self(), nullptr, 4321);
  EXPECT_EQ(splash.bitmap, nullptr);
  EXPECT_EQ(splash.window, nullptr);
  EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);
}

}  // namespace
}  // namespace kelvara
