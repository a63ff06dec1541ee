// The rendering window with the opt-in [Display] settings: desktop full
// screen over the whole monitor with no mode change, Alt+Enter in place,
// the picture between bars on a 16:9 screen, and the swap interval. Suites
// ending in "Desktop" run in a 1024 x 768 Wine virtual desktop, those ending
// in "WideDesktop" in a 1024 x 576 one; the rest on the bare X screen.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <tuple>
#include <vector>

#include "support/test_support.h"
#include "window/display_settings.h"
#include "window/render_window.h"
#include "window_test_support.h"

namespace kelvara {
namespace {

using testing::CurrentDisplayMode;
using testing::CursorCount;
using testing::DrainMessages;
using testing::MessageBoxRecorder;
using testing::TakeQuitRequest;

// Bit 29 of a WM_SYSKEYDOWN lParam is set while Alt is held. kRepeat, bit 30, is set when the key
// was already down, as on auto-repeat.
constexpr LPARAM kAltDown = LPARAM(1) << 29;
constexpr LPARAM kRepeat = LPARAM(1) << 30;

DisplaySettings DesktopFullScreen(PictureFit picture = PictureFit::kFit) {
  // Only the full-screen kind and the picture fit differ from a default DisplaySettings.
  DisplaySettings settings;
  settings.fullScreen = FullScreenKind::kDesktop;
  settings.picture = picture;
  return settings;
}

RECT WindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

bool SameRect(const RECT& a, const RECT& b) {
  // RECT has no equality operator, so the four edges are compared one by one.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::vector<GLint> Viewport() {
  std::vector<GLint> box(4);
  glGetIntegerv(GL_VIEWPORT, box.data());
  return box;
}

// One RGB pixel of the back buffer, from the bottom-left corner.
std::vector<int> BackPixel(int x, int y) {
  unsigned char pixel[4] = {};
  // Finishes pending drawing before the back buffer is read.
  glFinish();
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return {pixel[0], pixel[1], pixel[2]};
}

// What the animations do each frame: a quad over width x height of the
// projection, here plain white.
void DrawWhitePicture(const RenderWindow& window) {
  glDisable(GL_TEXTURE_2D);
  glColor3ub(255, 255, 255);
  glBegin(GL_QUADS);
  glVertex2d(0.0, 0.0);
  // The quad runs to width x height, the picture size the window reports, so the viewport alone
  // decides where on screen it lands.
  glVertex2d(window.width, 0.0);
  glVertex2d(window.width, window.height);
  glVertex2d(0.0, window.height);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

void ExpectPopupOver(HWND window, const RECT& screen) {
  const DWORD style = GetWindowLongA(window, GWL_STYLE);
  // Masked with the caption and sizing-frame bits, only WS_POPUP may remain.
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), static_cast<DWORD>(WS_POPUP));
  EXPECT_FALSE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  const RECT rect = WindowRect(window);
  EXPECT_TRUE(SameRect(rect, screen))
      << rect.left << "," << rect.top << " " << rect.right << "," << rect.bottom;
}

void ExpectWindowed(HWND window, int clientWidth, int clientHeight) {
  const DWORD style = GetWindowLongA(window, GWL_STYLE);
  // Requires every WS_OVERLAPPEDWINDOW bit, including the sizing frame, with WS_POPUP clear.
  EXPECT_EQ(style & (WS_OVERLAPPEDWINDOW | WS_POPUP), static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, clientWidth);
  EXPECT_EQ(client.bottom, clientHeight);
}

RECT Screen() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// With every key at its default the window is the classic one: windowed
// styles and size, Alt+Enter left to default processing, no swap interval.
TEST(RenderWindowDisplayDefaults, DefaultSettingsKeepTheClassicWindow) {
  MessageBoxRecorder boxes;
  RenderWindow window(nullptr, nullptr);
  window.UseDisplaySettings(DisplaySettings{});
  ASSERT_EQ(window.Create("Kelvara test", 640, 480, 16, 0), 1);
  ExpectWindowed(window.window, 640, 480);
  EXPECT_FALSE(window.desktopFullScreen);
  EXPECT_FALSE(window.swapIntervalSet);
  const RECT before = WindowRect(window.window);
  // The same lParam as a real Alt+Enter: Alt held and a repeat count of 1.
  const LRESULT result =
      SendMessageA(window.window, WM_SYSKEYDOWN, VK_RETURN, kAltDown | 0x001c0001);
  // The result equals DefWindowProcA's for the same message, so the key is left to default
  // processing.
  EXPECT_EQ(result, DefWindowProcA(window.window, WM_SYSKEYDOWN, VK_RETURN, kAltDown | 0x1c0001));
  EXPECT_TRUE(SameRect(WindowRect(window.window), before));
  ExpectWindowed(window.window, 640, 480);
  window.SetDesktopFullScreen(true);  // not chosen: nothing happens
  EXPECT_FALSE(window.desktopFullScreen);
  ExpectWindowed(window.window, 640, 480);
  window.Destroy();
  EXPECT_TRUE(boxes.boxes().empty());
  DrainMessages();
  TakeQuitRequest();
}

// The windowed size is the client size, and the window stays resizable.
TEST(RenderWindowDisplaySettings, WindowSizeIsTheClientSize) {
  MessageBoxRecorder boxes;
  RenderWindow window(nullptr, nullptr);
  window.UseDisplaySettings(DesktopFullScreen());
  // The requested 800 x 450 shows up as the client size, in width and height and in the viewport
  // alike.
  ASSERT_EQ(window.Create("Kelvara test", 800, 450, 16, 0), 1);
  ExpectWindowed(window.window, 800, 450);
  EXPECT_EQ(window.width, 800u);
  EXPECT_EQ(window.height, 450u);
  EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 800, 450}));
  EXPECT_TRUE(GetWindowLongA(window.window, GWL_STYLE) & WS_THICKFRAME);
  window.Destroy();
  EXPECT_TRUE(boxes.boxes().empty());
  DrainMessages();
}

// Asked for, the swap interval goes to 1 where the driver announces
// WGL_EXT_swap_control; it is never touched unasked.
TEST(RenderWindowDisplaySettings, SwapIntervalIsSetWhenAskedAndAnnounced) {
  MessageBoxRecorder boxes;
  DisplaySettings settings;
  settings.vsync = true;
  RenderWindow window(nullptr, nullptr);
  window.UseDisplaySettings(settings);
  ASSERT_EQ(window.Create("Kelvara test", 640, 480, 16, 0), 1);
  using Extensions = const char*(WINAPI*)(HDC);
  auto extensions = reinterpret_cast<Extensions>(
      reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
  ASSERT_NE(extensions, nullptr);
  const bool announced = ExtensionListed(extensions(window.deviceContext), "WGL_EXT_swap_control");
  // Wine with Mesa announces it; this is the case the test is for.
  ASSERT_TRUE(announced);
  // With vsync asked and the extension announced, the window reports the interval as set, and the
  // driver reads it back as 1.
  EXPECT_TRUE(window.swapIntervalSet);
  using GetInterval = int(WINAPI*)();
  auto interval = reinterpret_cast<GetInterval>(
      reinterpret_cast<void*>(wglGetProcAddress("wglGetSwapIntervalEXT")));
  ASSERT_NE(interval, nullptr);
  EXPECT_EQ(interval(), 1);
  EXPECT_NE(window.Swap(), FALSE);
  window.Destroy();

  // A window that never calls UseDisplaySettings leaves the interval untouched.
  RenderWindow plain(nullptr, nullptr);
  ASSERT_EQ(plain.Create("Kelvara test", 640, 480, 16, 0), 1);
  EXPECT_FALSE(plain.swapIntervalSet);
  plain.Destroy();
  EXPECT_TRUE(boxes.boxes().empty());
  DrainMessages();
}

class DisplaySettingsDesktop : public ::testing::Test {
 protected:
  // Destroy runs first, so the cursor count and display mode are compared after the window has
  // given them back.
  void TearDown() override {
    window_.Destroy();
    DrainMessages();
    // Clears any quit request left pending, so it cannot reach a later test.
    TakeQuitRequest();
    EXPECT_EQ(CursorCount(), cursor_) << "the cursor is shown again";
    EXPECT_EQ(CurrentDisplayMode(), mode_) << "the display mode never changed";
    EXPECT_TRUE(boxes_.boxes().empty());
  }
  void AltEnter(LPARAM extra = 0) {
    // 0x001c0001 puts a repeat count of 1 in the low word and 0x1c in the scan-code byte. The
    // extra argument can add kRepeat.
    SendMessageA(window_.window, WM_SYSKEYDOWN, VK_RETURN, kAltDown | 0x001c0001 | extra);
  }

  MessageBoxRecorder boxes_;
  // Declared before window_, so the mode and cursor count are read before any window exists, and
  // boxes_ is destroyed after window_.
  const std::tuple<DWORD, DWORD, DWORD> mode_ = CurrentDisplayMode();
  const int cursor_ = CursorCount();
  RenderWindow window_{nullptr, nullptr};
};

TEST_F(DisplaySettingsDesktop, FullScreenCoversTheDesktopWithoutAModeChange) {
  const RECT screen = Screen();
  // These pin the 1024 x 768 virtual desktop that the numbers below rely on.
  ASSERT_EQ(screen.right, 1024);
  ASSERT_EQ(screen.bottom, 768);
  window_.UseDisplaySettings(DesktopFullScreen());
  ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 1), 1);
  EXPECT_EQ(CurrentDisplayMode(), mode_);
  // No mode was switched, so fullscreen stays 0 even though Create was given 1.
  EXPECT_EQ(window_.fullscreen, 0) << "nothing for Destroy to restore";
  EXPECT_TRUE(window_.desktopFullScreen);
  ExpectPopupOver(window_.window, screen);
  EXPECT_EQ(CursorCount(), cursor_ - 1) << "the cursor is hidden";
  // 4:3 on a 4:3 screen: the picture is the whole screen.
  EXPECT_EQ(window_.width, 1024u);
  // width and height are the picture size; at 4:3 on this 4:3 screen that is the whole screen.
  EXPECT_EQ(window_.height, 768u);
  EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 1024, 768}));
  window_.Show();
  EXPECT_TRUE(IsWindowVisible(window_.window));
  EXPECT_EQ(CurrentDisplayMode(), mode_);
}

// Someone else changes the resolution: full screen follows the monitor.
TEST_F(DisplaySettingsDesktop, FullScreenFollowsAResolutionChange) {
  window_.UseDisplaySettings(DesktopFullScreen());
  ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 1), 1);
  window_.Show();
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmPelsWidth = 800;
  mode.dmPelsHeight = 600;
  // CDS_FULLSCREEN makes the change temporary rather than stored. DrainMessages then lets the
  // window see it.
  ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  DrainMessages();
  ExpectPopupOver(window_.window, {0, 0, 800, 600});
  EXPECT_EQ(window_.width, 800u);
  EXPECT_EQ(window_.height, 600u);
  // A null mode returns to the registry's mode, 1024 x 768 here.
  ChangeDisplaySettingsA(nullptr, 0);
  DrainMessages();
  ExpectPopupOver(window_.window, Screen());
  EXPECT_EQ(window_.width, 1024u);
}

TEST_F(DisplaySettingsDesktop, AltEnterTogglesInPlaceKeepingContextAndTextures) {
  window_.UseDisplaySettings(DesktopFullScreen());
  ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 0), 1);
  window_.Show();
  // Moved off its creation spot, so the test shows that the place is restored rather than
  // recomputed.
  SetWindowPos(window_.window, nullptr, 50, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const RECT windowed = WindowRect(window_.window);
  const HWND handle = window_.window;
  const HGLRC context = window_.glContext;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char texel[4] = {1, 2, 3, 4};
  // The texel {1, 2, 3, 4} is read back each round; byte 2 staying 3 shows the texture survived.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    AltEnter();
    EXPECT_TRUE(window_.desktopFullScreen);
    ExpectPopupOver(window_.window, Screen());
    EXPECT_EQ(window_.width, 1024u);
    EXPECT_EQ(CursorCount(), cursor_ - 1);
    EXPECT_TRUE(IsWindowVisible(window_.window));
    // Held down, the key repeats: no second toggle.
    AltEnter(kRepeat);
    EXPECT_TRUE(window_.desktopFullScreen);

    AltEnter();
    EXPECT_FALSE(window_.desktopFullScreen);
    ExpectWindowed(window_.window, 640, 480);
    const RECT back = WindowRect(window_.window);
    EXPECT_TRUE(SameRect(back, windowed))
        << back.left << "," << back.top << " " << back.right << "," << back.bottom;
    EXPECT_EQ(window_.width, 640u);
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 640, 480}));
    EXPECT_EQ(CursorCount(), cursor_);

    // The same handle and context: the toggle restyles the window in place instead of recreating
    // it.
    EXPECT_EQ(window_.window, handle);
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_TRUE(glIsTexture(texture));
    unsigned char read[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(read[2], 3);
    EXPECT_NE(window_.Swap(), FALSE);
  }
  // Escape still asks to quit, in either mode.
  AltEnter();
  // The extra AltEnter above returns to full screen, so Escape is tried there after the rounds
  // ended windowed.
  SendMessageA(window_.window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(TakeQuitRequest());
  EXPECT_EQ(CurrentDisplayMode(), mode_);
}

TEST_F(DisplaySettingsDesktop, StartedFullScreenLeavesToTheClassicWindowPlace) {
  window_.UseDisplaySettings(DesktopFullScreen());
  ASSERT_EQ(window_.Create("Kelvara test", 800, 600, 16, 1), 1);
  window_.Show();
  // Started in full screen there is no earlier windowed place, so the window lands at the top left
  // with the requested 800 x 600 client size.
  window_.SetDesktopFullScreen(false);
  ExpectWindowed(window_.window, 800, 600);
  const RECT rect = WindowRect(window_.window);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  window_.SetDesktopFullScreen(true);
  ExpectPopupOver(window_.window, Screen());
}

class DisplaySettingsWideDesktop : public DisplaySettingsDesktop {};

TEST_F(DisplaySettingsWideDesktop, PictureStandsBetweenBlackBarsOrFillsTheScreen) {
  const RECT screen = Screen();
  ASSERT_EQ(screen.right, 1024);
  ASSERT_EQ(screen.bottom, 576);
  window_.UseDisplaySettings(DesktopFullScreen(PictureFit::kFit));
  ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 1), 1);
  ExpectPopupOver(window_.window, screen);
  // 4:3 on 1024 x 576 gives height 576 and width 576 * 4 / 3 = 768. The bars are (1024 - 768) / 2
  // = 128 wide, so the viewport starts at x 128.
  EXPECT_EQ(window_.width, 768u);
  EXPECT_EQ(window_.height, 576u);
  EXPECT_EQ(Viewport(), (std::vector<GLint>{128, 0, 768, 576}));
  window_.Show();

  // Whatever a fresh back buffer holds (red here), the frame shows the
  // picture with black bars to its left and right.
  for (int frame = 0; frame < 2; ++frame) {
    // Frame 0 clears to red. Frame 1 draws over whatever the first swap left, so black bars in
    // both frames come from the window, not from a clear made here.
    SCOPED_TRACE(frame);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    if (frame == 0) glClear(GL_COLOR_BUFFER_BIT);
    DrawWhitePicture(window_);
    EXPECT_NE(window_.Swap(), FALSE);
    const std::vector<int> black = {0, 0, 0}, white = {255, 255, 255};
    // The probes straddle each edge: 127/128 on the left and 895/896 on the right, since 128 + 768
    // = 896. Rows 0, 288 and 575 cover the bottom, middle and top.
    EXPECT_EQ(BackPixel(0, 288), black);
    EXPECT_EQ(BackPixel(127, 0), black);
    EXPECT_EQ(BackPixel(128, 288), white);
    EXPECT_EQ(BackPixel(512, 575), white);
    EXPECT_EQ(BackPixel(895, 288), white);
    EXPECT_EQ(BackPixel(896, 288), black);
    EXPECT_EQ(BackPixel(1023, 575), black);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // The bars are painted black, yet the scene's red clear colour must still be in place
    // afterwards.
    EXPECT_EQ(clear[0], 1.0f) << "the scene's clear colour is left as it was";
  }

  // Alt+Enter to the window and back keeps the bars.
  AltEnter();
  // Windowed, the viewport is the whole 640 x 480 client area; back in full screen the bars
  // return.
  EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 640, 480}));
  AltEnter();
  EXPECT_EQ(Viewport(), (std::vector<GLint>{128, 0, 768, 576}));
  EXPECT_EQ(CurrentDisplayMode(), mode_);
  window_.Destroy();

  // The same RenderWindow is reused after Destroy, now with kFill: the picture covers the full
  // 1024 x 576 with no bars.
  window_.UseDisplaySettings(DesktopFullScreen(PictureFit::kFill));
  ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 1), 1);
  EXPECT_EQ(window_.width, 1024u);
  EXPECT_EQ(window_.height, 576u);
  EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 1024, 576}));
}

}  // namespace
}  // namespace kelvara
