// Full screen where the mode switch succeeds: these suites run inside a Wine
// virtual desktop (1024 x 768) whose display mode can be changed.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "window/render_window.h"
#include "window/splash_window.h"
#include "window_test_support.h"

namespace kelvara {
namespace {

using testing::ClassRegistered;
using testing::CursorCount;
using testing::DrainMessages;
using testing::InspectingBoxes;
using testing::MessageBoxRecorder;

// The window class name that FindWindowA and ClassRegistered look up below.
constexpr char kClass[] = "OpenGLRenderingWindowClass";

struct Screen {
  int width, height;
};
Screen ScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

TEST(RenderWindowFullscreenDesktop, SwitchesTheModeWhileTheWindowLives) {
  MessageBoxRecorder boxes;
  Screen before = ScreenSize();
  // A desktop already 640 wide would hide the mode switch from the metrics.
  ASSERT_NE(before.width, 640) << "the desktop should start larger than the mode";
  int cursor = CursorCount();

  RenderWindow window(nullptr, nullptr);
  ASSERT_EQ(window.Create("Kelvara test", 640, 480, 16, 1), 1);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(window.fullscreen, 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  // 16 bits per pixel, as passed to Create.
  EXPECT_EQ(testing::CurrentDisplayMode().bits, 16u);
  EXPECT_EQ(CursorCount(), cursor - 1) << "the cursor is hidden";

  DWORD style = GetWindowLongA(window.window, GWL_STYLE);
  DWORD exStyle = GetWindowLongA(window.window, GWL_EXSTYLE);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), static_cast<DWORD>(WS_POPUP));
  // WS_EX_APPWINDOW keeps the popup on the taskbar.
  EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
  EXPECT_FALSE(exStyle & WS_EX_TOOLWINDOW);
  RECT rect;
  GetWindowRect(window.window, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 640);
  EXPECT_EQ(rect.bottom, 480);

  // The splash is centred on the mode in force.
  {
    // Centred on 640 x 480 the splash sits at 175, 191; centred on the 1024 x 768 desktop it would
    // sit 192 further right and 144 further down.
    SplashWindow splash(GetModuleHandleA(nullptr), nullptr, 102);
    RECT splashRect;
    GetWindowRect(splash.window, &splashRect);
    EXPECT_EQ(splashRect.left, 175);
    EXPECT_EQ(splashRect.top, 191);
  }

  // Quit after a Destroy must not show the cursor a second time.
  for (int destroy = 1; destroy <= 2; ++destroy) {
    // The second Destroy must find nothing left to restore: the screen size and cursor count stay
    // at their starting values.
    window.Destroy();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(ScreenSize().width, before.width);
    EXPECT_EQ(ScreenSize().height, before.height);
    EXPECT_EQ(CursorCount(), cursor) << "after Destroy " << destroy;
  }
  DrainMessages();
}

TEST(RenderWindowFullscreenDesktop, FailureRestoresTheDisplayBeforeItsMessage) {
  Screen before = ScreenSize();
  int cursor = CursorCount();
  // Makes Create fail at the pixel-format step. The setting is static, so it is reset to kNone at
  // the end for later tests.
  RenderWindow::FailStepForTesting(RenderWindow::Step::kChoosePixelFormat);
  RenderWindow window(nullptr, nullptr);
  {
    // The callback runs while the box is up, so it sees the state at the moment the message shows:
    // mode, cursor, window and class already undone.
    InspectingBoxes boxes([&](const InspectingBoxes::Box&) {
      EXPECT_EQ(ScreenSize().width, before.width);
      EXPECT_EQ(ScreenSize().height, before.height);
      EXPECT_EQ(CursorCount(), cursor) << "cursor hidden while the message is up";
      EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);
      EXPECT_FALSE(ClassRegistered(kClass));
    });
    EXPECT_EQ(window.Create("Kelvara test", 640, 480, 16, 1), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Can't Find A Suitable PixelFormat.");
    EXPECT_EQ(boxes.boxes()[0].caption, "ERROR");
    EXPECT_EQ(boxes.boxes()[0].style, 0x30u);
    // Destroy after the failed Create raises no further box.
    window.Destroy();
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }
  RenderWindow::FailStepForTesting(RenderWindow::Step::kNone);
  EXPECT_EQ(CursorCount(), cursor);
  DrainMessages();
}

}  // namespace
}  // namespace kelvara
