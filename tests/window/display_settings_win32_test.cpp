// The rendering window with the opt-in [Display] settings. Suites ending in
// "Desktop" run in a 1024 x 768 Wine virtual desktop, "WideDesktop" in a
// 1024 x 576 (16:9) one, the rest on the bare X screen.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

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

// Reads the current GL viewport as x, y, width and height, so a whole box compares against one
// literal list.
std::vector<GLint> Viewport() {
  std::vector<GLint> box(4);
  glGetIntegerv(GL_VIEWPORT, box.data());
  return box;
}

// Style bits, outer rectangle and client size, as one comparable list.
std::vector<long> Shape(HWND window) {
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  const long popup = (GetWindowLongA(window, GWL_STYLE) & WS_POPUP) != 0;
  const long caption = (GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) != 0;
  // Order is popup, caption, outer left, top, right, bottom, then client width and height.
  // GetClientRect always puts the client's left and top at 0, so they are left out. Index 2 is the
  // outer left edge and index 6 the client width.
  return {popup,       caption,      outer.left,   outer.top,
          outer.right, outer.bottom, client.right, client.bottom};
}

// Asked for, the swap interval goes to 1 where the driver announces
// WGL_EXT_swap_control (Wine with Mesa does); unasked it is not touched.
TEST(RenderWindowDisplaySettings, SwapIntervalIsSetWhenAskedAndAnnounced) {
  testing::MessageBoxRecorder boxes;
  for (bool vsync : {true, false}) {
    DisplaySettings settings;
    settings.vsync = vsync;
    RenderWindow window(nullptr, nullptr);
    window.UseDisplaySettings(settings);
    ASSERT_EQ(window.Create("Kelvara test", 640, 480, 16, 0), 1);
    auto extensions = reinterpret_cast<const char*(WINAPI*)(HDC)>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
    auto interval = reinterpret_cast<int(WINAPI*)()>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetSwapIntervalEXT")));
    // If either entry point or the announced extension is missing, the case under test cannot
    // arise, so the run stops here.
    ASSERT_TRUE(extensions && interval);
    ASSERT_TRUE(ExtensionListed(extensions(window.DeviceContext()), "WGL_EXT_swap_control"));
    EXPECT_EQ(window.SwapIntervalSet(), vsync);
    // Only the asked case reads the interval back. Unasked, the interval is whatever the driver
    // left, and the test does not pin that.
    if (vsync) {
      EXPECT_EQ(interval(), 1);
    }
    window.Destroy();
  }
  EXPECT_TRUE(boxes.boxes().empty());
  DrainMessages();
}

class DisplaySettingsDesktop : public ::testing::Test {
 protected:
  // Destroy runs first, so the cursor count and display mode are compared after the window has
  // handed them back.
  void TearDown() override {
    window_.Destroy();
    DrainMessages();
    testing::TakeQuitRequest();
    EXPECT_EQ(CursorCount(), cursor_) << "the cursor is shown again";
    EXPECT_EQ(CurrentDisplayMode(), mode_) << "the display mode never changed";
    EXPECT_TRUE(boxes_.boxes().empty());
  }
  // Always chooses desktop full screen. Passing fullscreen 1 starts over the whole monitor; 0
  // starts windowed with a 640 x 480 client area.
  void Create(PictureFit picture, int fullscreen) {
    DisplaySettings settings;
    settings.fullScreen = FullScreenKind::kDesktop;
    settings.picture = picture;
    window_.UseDisplaySettings(settings);
    ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, fullscreen), 1);
    window_.Show();
  }
  void AltEnter(LPARAM repeat = 0) {
    // Bit 29 of the lParam marks Alt as held. The low word carries a repeat count of 1, and 0x1c
    // fills the scan-code byte. Callers add bit 30 to mark the key as already down.
    SendMessageA(window_.Handle(), WM_SYSKEYDOWN, VK_RETURN, (1 << 29) | repeat | 0x1c0001);
  }
  std::vector<long> FullScreenShape() {
    const long w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // A popup with no caption at the origin, whose outer and client sizes both equal the screen,
    // e.g. {1, 0, 0, 0, 1024, 768, 1024, 768} here.
    return {1, 0, 0, 0, w, h, w, h};
  }

  // Declared before window_, so mode_ and cursor_ are read before any window exists. Members are
  // destroyed in reverse order, so boxes_ outlives window_.
  testing::MessageBoxRecorder boxes_;
  const std::tuple<DWORD, DWORD, DWORD> mode_ = CurrentDisplayMode();
  const int cursor_ = CursorCount();
  RenderWindow window_{nullptr, nullptr};
};

TEST_F(DisplaySettingsDesktop, AltEnterTogglesInPlaceKeepingContextTexturesAndPlace) {
  Create(PictureFit::kFit, 0);
  SetWindowPos(window_.Handle(), nullptr, 50, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const std::vector<long> windowed = Shape(window_.Handle());
  EXPECT_EQ(windowed[6], 640);
  const HWND handle = window_.Handle();
  const HGLRC context = window_.GlContext();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char texel[4] = {1, 2, 3, 4};
  // A known texel of {1, 2, 3, 4}. Reading byte 2 back as 3 after each toggle shows that the
  // texture's contents survived.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    AltEnter();
    AltEnter(1 << 30);  // the key held down repeats: no second toggle
    EXPECT_TRUE(window_.DesktopFullScreen());
    EXPECT_EQ(Shape(window_.Handle()), FullScreenShape());
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 1024, 768}));
    EXPECT_EQ(CursorCount(), cursor_ - 1) << "hidden in full screen";
    EXPECT_EQ(CurrentDisplayMode(), mode_);
    AltEnter();
    EXPECT_EQ(Shape(window_.Handle()), windowed) << "back where it was";
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 640, 480}));
    EXPECT_EQ(CursorCount(), cursor_);
    EXPECT_EQ(window_.Handle(), handle);
    EXPECT_EQ(wglGetCurrentContext(), context);
    unsigned char read[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_EQ(read[2], 3);
  }
}

TEST_F(DisplaySettingsDesktop, FullScreenCoversTheDesktopAndFollowsItsResolution) {
  Create(PictureFit::kFit, 1);
  // Desktop full screen switches no mode, so Fullscreen stays 0 even though Create was given 1.
  EXPECT_EQ(window_.Fullscreen(), 0) << "nothing for Destroy to restore";
  EXPECT_EQ(Shape(window_.Handle()), FullScreenShape());
  EXPECT_EQ(window_.Width(), 1024u);
  EXPECT_EQ(CurrentDisplayMode(), mode_);
  // Someone else changes the resolution: full screen follows the monitor.
  DEVMODEA mode = {};
  // The mode is changed from outside the window. DrainMessages then lets the window react to it.
  mode.dmSize = sizeof(mode);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmPelsWidth = 800;
  mode.dmPelsHeight = 600;
  ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  DrainMessages();
  EXPECT_EQ(Shape(window_.Handle()), (std::vector<long>{1, 0, 0, 0, 800, 600, 800, 600}));
  EXPECT_EQ(window_.Width(), 800u);
  ChangeDisplaySettingsA(nullptr, 0);
  DrainMessages();
  EXPECT_EQ(Shape(window_.Handle()), FullScreenShape());
  // Leaving a full screen it started in puts the window at the top left.
  window_.SetDesktopFullScreen(false);
  // Started in full screen there is no earlier windowed place, so the window goes to left 0 with
  // its 640-pixel client width.
  EXPECT_EQ(Shape(window_.Handle())[2], 0);
  EXPECT_EQ(Shape(window_.Handle())[6], 640);
}

class DisplaySettingsWideDesktop : public DisplaySettingsDesktop {};

TEST_F(DisplaySettingsWideDesktop, PictureStandsBetweenBlackBarsOrFillsTheScreen) {
  Create(PictureFit::kFit, 1);
  EXPECT_EQ(Shape(window_.Handle()), (std::vector<long>{1, 0, 0, 0, 1024, 576, 1024, 576}));
  // A 4:3 picture on 1024 x 576 has height 576 and width 576 * 4 / 3 = 768, centred with (1024 -
  // 768) / 2 = 128 columns of bar on each side.
  EXPECT_EQ(Viewport(), (std::vector<GLint>{128, 0, 768, 576}));
  // Whatever a fresh back buffer holds (red here), a frame drawn over
  // width x height shows between black bars.
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  for (int frame = 0; frame < 2; ++frame) {
    glDisable(GL_TEXTURE_2D);
    glColor3ub(255, 255, 255);
    glRectd(0.0, 0.0, window_.Width(), window_.Height());
    EXPECT_NE(window_.Swap(), FALSE);
    unsigned char row[1024][4];
    glReadBuffer(GL_BACK);
    // Row 300 lies inside the 576-pixel height. Red plus green is 510 for white, 255 for the red
    // clear colour and 0 for black, so the sum tells picture, leftover and bar apart.
    glReadPixels(0, 300, 1024, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
    // The probes sit on both sides of each edge; 128 + 768 = 896 is the first bar column on the
    // right.
    for (int x : {0, 127, 128, 895, 896, 1023})
      EXPECT_EQ(row[x][0] + row[x][1], x >= 128 && x < 896 ? 510 : 0) << "at x " << x;
  }
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 1.0f) << "the scene's clear colour is left alone";
  AltEnter();
  EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 640, 480}));
  AltEnter();
  EXPECT_EQ(Viewport(), (std::vector<GLint>{128, 0, 768, 576}));
  window_.Destroy();

  // kFill stretches the picture over the whole screen, with no bars.
  Create(PictureFit::kFill, 1);
  EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 1024, 576}));
  EXPECT_EQ(window_.Height(), 576u);
}

}  // namespace
}  // namespace kelvara
