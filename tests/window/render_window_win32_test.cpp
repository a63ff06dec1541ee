/*
 * Drives RenderWindow through its accessors: construction, windowed creation and release, the
 * projection Resize sets, the window procedure's replies, and the boxes raised when a Create or
 * Destroy step fails, with loops over case tables in place of parameterised suites. The fixture
 * owns a MessageBoxRecorder and a RenderWindow. On teardown it destroys the window, drains
 * messages, takes any quit request and checks the class is unregistered. Failures are injected
 * with testing::FailStep for the length of its scope. The last tests switch the display mode for
 * real, checking that Create hides the cursor and that Destroy or a failed Create restores the
 * screen before any box appears.
 */
#include "window/render_window.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/random.h"
#include "window/splash_window.h"
#include "support/test_support.h"
#include "window_test_support.h"

namespace kelvara {
namespace {

using testing::ClassRegistered;
using testing::CurrentDisplayMode;
using testing::CursorCount;
using testing::DrainMessages;
using testing::FailStep;
using testing::InspectingBoxes;
using testing::kRenderWindowClass;
using testing::MessageBoxRecorder;
using testing::TakeQuitRequest;

// Every box these tests expect has no owner window, so ExpectBox checks that along with text,
// caption and style.
void ExpectBox(const testing::RecordedBox& box, const char* text, const char* caption,
               unsigned style) {
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.caption, caption);
  EXPECT_EQ(box.style, style);
  EXPECT_EQ(box.owner, nullptr);
}

class RenderWindowTest : public ::testing::Test {
 protected:
  // Destroy first, so the class check sees the state after release; draining and taking the quit
  // request keep this test's messages and quit requests from the next one.
  void TearDown() override {
    window_.Destroy();
    DrainMessages();
    TakeQuitRequest();
    EXPECT_FALSE(ClassRegistered(kRenderWindowClass)) << "a test left the class registered";
  }
  // Windowed start: title, 640 x 480, 16 colour bits, fullscreen flag 0; success is 1 with no box
  // raised.
  void CreateWindowed() {
    ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 0), 1);
    ASSERT_TRUE(boxes_.boxes().empty());
  }
  // Synchronous call into the window procedure, returning its reply for the checks.
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window_.Handle(), message, wParam, lParam);
  }

  // Built before window_ and destroyed after it, so it records every box the window raises.
  MessageBoxRecorder boxes_;
  RenderWindow window_{nullptr, nullptr};
};

TEST_F(RenderWindowTest, ConstructionSeedsTheGeneratorFromTheClock) {
  // With the clock pinned at 987654, construction's seeding is proved by reseeding with the same
  // value and replaying both draws.
  testing::SteeredClock clock(987654);
  RenderWindow fresh(nullptr, reinterpret_cast<HWND>(0x1234));
  const int first = RandomDraw();
  const int second = RandomDraw();
  SeedRandomWith(987654);
  EXPECT_EQ(RandomDraw(), first);
  EXPECT_EQ(RandomDraw(), second);
  // A null instance argument becomes this module's handle; the parent is stored as given, and no
  // window exists yet.
  EXPECT_EQ(fresh.Instance(), GetModuleHandleA(nullptr));
  EXPECT_EQ(fresh.ParentWindow(), reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(fresh.Handle(), nullptr);
}

TEST_F(RenderWindowTest, WindowedCreateGivesAHiddenWindowWithItsContextCurrent) {
  CreateWindowed();
  EXPECT_EQ(window_.ColorBits(), 16);
  EXPECT_EQ(window_.Fullscreen(), 0);
  RECT client, outer;
  GetClientRect(window_.Handle(), &client);
  GetWindowRect(window_.Handle(), &outer);
  // The requested size is the client area; the frame grows around it from the screen origin.
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);

  // Hidden until Show.
  EXPECT_FALSE(IsWindowVisible(window_.Handle()));
  const DWORD style = GetWindowLongA(window_.Handle(), GWL_STYLE);
  const DWORD exStyle = GetWindowLongA(window_.Handle(), GWL_EXSTYLE);
  // The mask includes WS_POPUP so the check also proves windowed mode leaves it out.
  EXPECT_EQ(style & (WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_POPUP),
            static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  EXPECT_EQ(exStyle & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW),
            static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_TOOLWINDOW));
  char title[64];
  GetWindowTextA(window_.Handle(), title, sizeof(title));
  EXPECT_STREQ(title, "Kelvara test");
  // No parent was given, so none is set.
  EXPECT_EQ(GetParent(window_.Handle()), nullptr);
  WNDCLASSA info;
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kRenderWindowClass, &info));
  EXPECT_EQ(info.style, 0x23u);  // CS_OWNDC among them: the GL context keeps its DC

  // Create leaves the context current on this thread, so the test's GL calls need no binding.
  EXPECT_EQ(wglGetCurrentContext(), window_.GlContext());
  EXPECT_EQ(wglGetCurrentDC(), window_.DeviceContext());
  // User data holds the object's address; the window procedure uses it to reach the RenderWindow.
  EXPECT_EQ(GetWindowLongA(window_.Handle(), GWL_USERDATA), reinterpret_cast<LONG>(&window_));
  PIXELFORMATDESCRIPTOR format;
  DescribePixelFormat(window_.DeviceContext(), GetPixelFormat(window_.DeviceContext()),
                      sizeof(format), &format);
  EXPECT_TRUE(format.dwFlags & PFD_DOUBLEBUFFER);
  EXPECT_TRUE(format.dwFlags & PFD_SUPPORT_OPENGL);
  // The font lists exist, one per character from the space on.
  ASSERT_NE(window_.FontBase(), 0u);
  EXPECT_TRUE(glIsList(window_.FontBase()));
  // The first list and fontBase + 95 span 96 lists, character codes 32 through 127.
  EXPECT_TRUE(glIsList(window_.FontBase() + 95));

  window_.Show();
  EXPECT_TRUE(IsWindowVisible(window_.Handle()));
  EXPECT_NE(window_.Swap(), FALSE);

  // Destroy releases everything, and a second Destroy finds nothing to do.
  const int cursor = CursorCount();
  // The count was taken before release; a cursor shown by either Destroy would change it.
  window_.Destroy();
  EXPECT_EQ(window_.GlContext(), nullptr);
  EXPECT_EQ(window_.DeviceContext(), nullptr);
  EXPECT_EQ(window_.Handle(), nullptr);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_FALSE(FindWindowA(kRenderWindowClass, nullptr));
  EXPECT_FALSE(ClassRegistered(kRenderWindowClass));
  // Nothing is left, so this call raises no box and shows no cursor.
  window_.Destroy();
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_EQ(CursorCount(), cursor);
}

TEST_F(RenderWindowTest, ProjectionIsPixelExactFromTheBottomLeft) {
  CreateWindowed();
  // Returns the viewport as a vector so one EXPECT_EQ compares all four values.
  auto viewport = [] {
    std::vector<GLint> box(4);
    glGetIntegerv(GL_VIEWPORT, box.data());
    return box;
  };
  EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 640, 480}));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

  // Resize cleared the back buffer to black; one point at pixel (17, 5)
  // counted from the bottom-left must land exactly there.
  glDisable(GL_TEXTURE_2D);
  glColor3ub(255, 0, 0);
  glBegin(GL_POINTS);
  // 17.5, 5.5 is the centre of pixel (17, 5) under the pixel-exact bottom-left projection, so
  // rounding cannot pick a neighbour.
  glVertex2f(17.5f, 5.5f);
  glEnd();
  glFinish();
  unsigned char pixels[3][3][4];
  glReadBuffer(GL_BACK);
  // A 3 x 3 block from (16, 4), rows bottom-up, so pixels[1][1] is (17, 5) and only it is red.
  glReadPixels(16, 4, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(pixels[y][x][0], x == 1 && y == 1 ? 255 : 0) << "at " << 16 + x << "," << 4 + y;
      EXPECT_EQ(pixels[y][x][1], 0);
    }
  }

  // A resize never stores a zero height, and puts black back as the clear
  // colour.
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  // Height 0 is stored and projected as 1, and the white set above comes back as black.
  window_.Resize(200, 0);
  EXPECT_EQ(window_.Width(), 200u);
  EXPECT_EQ(window_.Height(), 1u);
  EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 200, 1}));
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);
  // Only the height is clamped; width 0 stays 0.
  window_.Resize(0, 50);
  EXPECT_EQ(window_.Width(), 0u);
  EXPECT_EQ(window_.Height(), 50u);
}

TEST_F(RenderWindowTest, WindowProcedureHandlesSizeKeysCommandsAndPaint) {
  CreateWindowed();
  // Clears what Create posted so the quit checks see only this test's requests.
  DrainMessages();
  TakeQuitRequest();
  // MAKELPARAM(320, 0) means width 320 and height 0: the procedure resizes to 320 x 1 and returns
  // 0.
  EXPECT_EQ(Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 0)), 0);
  EXPECT_EQ(window_.Width(), 320u);
  EXPECT_EQ(window_.Height(), 1u);

  // Escape, close and Alt+F4 (SC_CLOSE, which default processing turns into
  // WM_CLOSE) only ask to quit; other keys do not.
  EXPECT_EQ(Send(WM_KEYDOWN, VK_ESCAPE, 0), 0);
  MSG quit;
  // Escape posted WM_QUIT with exit code 0.
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0u);
  // 'A' gets the default reply; neither it nor space asks to quit.
  EXPECT_EQ(Send(WM_KEYDOWN, 'A', 0), DefWindowProcA(window_.Handle(), WM_KEYDOWN, 'A', 0));
  EXPECT_EQ(Send(WM_KEYDOWN, VK_SPACE, 0), 0);
  EXPECT_FALSE(TakeQuitRequest());
  // WM_CLOSE only asks to quit; the window lives on for Destroy.
  EXPECT_EQ(Send(WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(TakeQuitRequest());
  Send(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(TakeQuitRequest());
  EXPECT_TRUE(IsWindow(window_.Handle()));

  HDC dc = GetDC(window_.Handle());
  // Returning 1 tells Windows the background is already erased.
  EXPECT_EQ(Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  ReleaseDC(window_.Handle(), dc);
  window_.Show();
  InvalidateRect(window_.Handle(), nullptr, FALSE);
  // WM_PAINT only validates: no update region is left.
  EXPECT_EQ(Send(WM_PAINT, 0, 0), 0);
  EXPECT_FALSE(GetUpdateRect(window_.Handle(), nullptr, FALSE));

  // The screen saver and monitor power-down are refused; any other command
  // gets default processing: minimising happens, and its WM_SIZE projects
  // onto a one-pixel-high area.
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  // Both commands are swallowed with 0, so the window is not minimised.
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
  EXPECT_FALSE(IsIconic(window_.Handle()));
  // Minimising sends WM_SIZE with a zero client height, which Resize stores as 1.
  Send(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(window_.Handle()));
  EXPECT_EQ(window_.Height(), 1u);

  // As while CreateWindowExA runs: no object in the user data yet.
  const unsigned width = window_.Width(), height = window_.Height();
  // Sizes were recorded just above; with the user data zeroed the procedure has no object, so
  // WM_SIZE changes nothing.
  SetWindowLongA(window_.Handle(), GWL_USERDATA, 0);
  EXPECT_EQ(Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 90)), 0);
  EXPECT_EQ(window_.Width(), width);
  EXPECT_EQ(window_.Height(), height);
  // None of these messages raised a box.
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(RenderWindowTest, TakenClassNameFailsRegistrationAndTearsNothingDown) {
  WNDCLASSA other = {};
  other.lpfnWndProc = DefWindowProcA;
  other.hInstance = GetModuleHandleA(nullptr);
  other.lpszClassName = kRenderWindowClass;
  // Taking the class name first makes Create's registration fail with one ERROR box.
  ASSERT_TRUE(RegisterClassA(&other));

  EXPECT_EQ(window_.Create("Kelvara test", 640, 480, 16, 0), 0);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  ExpectBox(boxes_.boxes()[0], "Failed To Register The Window Class.", "ERROR", 0x30);
  EXPECT_EQ(window_.Handle(), nullptr);

  // The class is someone else's: Destroy must leave it alone.
  window_.Destroy();
  // Destroy leaves alone a class it never registered; it is removed by hand below so TearDown's
  // check passes.
  EXPECT_TRUE(ClassRegistered(kRenderWindowClass));
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  UnregisterClassA(kRenderWindowClass, GetModuleHandleA(nullptr));
}

TEST(RenderWindowCreateFailure, EachStepTearsDownBeforeReportingAndLeavesNothing) {
  const struct {
    RenderWindow::Step step;
    const char* text;
  } cases[] = {
      {RenderWindow::Step::kCreateWindow, "Window Creation Error."},
      {RenderWindow::Step::kGetDeviceContext, "Can't Create A GL Device Context."},
      {RenderWindow::Step::kChoosePixelFormat, "Can't Find A Suitable PixelFormat."},
      {RenderWindow::Step::kSetPixelFormat, "Can't Set The PixelFormat."},
      {RenderWindow::Step::kCreateContext, "Can't Create A GL Rendering Context."},
      {RenderWindow::Step::kMakeCurrent, "Can't Activate The GL Rendering Context."},
  };
  // Each case gets a fresh window and its own FailStep, which ends with the iteration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FailStep fail(c.step);
    RenderWindow window(nullptr, nullptr);
    // Runs while the box is up: the window, class and context must already be gone when the
    // failure is reported.
    InspectingBoxes boxes([&] {
      EXPECT_EQ(FindWindowA(kRenderWindowClass, nullptr), nullptr) << "window still there";
      EXPECT_FALSE(ClassRegistered(kRenderWindowClass)) << "class still registered";
      EXPECT_EQ(wglGetCurrentContext(), nullptr);
      EXPECT_EQ(window.GlContext(), nullptr);
      EXPECT_EQ(window.DeviceContext(), nullptr);
    });
    EXPECT_EQ(window.Create("Kelvara test", 640, 480, 16, 0), 0);
    // One box, for the failed step only.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    ExpectBox(boxes.boxes()[0], c.text, "ERROR", 0x30);
    EXPECT_EQ(window.Handle(), nullptr);

    // The host still calls Quit, and so Destroy, after a failed start.
    window.Destroy();
    // Nothing is left, so Destroy adds no box.
    EXPECT_EQ(boxes.boxes().size(), 1u);
    // Clears any messages still queued from the failed start.
    DrainMessages();
  }
}

TEST(RenderWindowDestroyFailure, EachStepReportsAndCarriesOnWithTheNextRelease) {
  const struct {
    RenderWindow::Step step;
    const char* text;
  } cases[] = {
      {RenderWindow::Step::kReleaseCurrent, "Release Of DC And RC Failed."},
      {RenderWindow::Step::kDeleteContext, "Release Rendering Context Failed."},
      {RenderWindow::Step::kReleaseDeviceContext, "Release Device Context Failed."},
      {RenderWindow::Step::kDestroyWindow, "Could Not Release hWnd."},
      {RenderWindow::Step::kUnregisterClass, "Could Not Unregister Class."},
  };
  // A fresh, successful start per case, so Destroy has everything to release.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MessageBoxRecorder boxes;
    RenderWindow window(nullptr, nullptr);
    ASSERT_EQ(window.Create("Kelvara test", 640, 480, 16, 0), 1);
    {
      // The failure covers only this first Destroy.
      FailStep fail(c.step);
      window.Destroy();
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // A single SHUTDOWN ERROR box: the later release steps still ran and reported nothing.
    ExpectBox(boxes.boxes()[0], c.text, "SHUTDOWN ERROR", 0x40);
    // After a failed step the context is cleared, the window gone and the class unregistered.
    EXPECT_EQ(window.GlContext(), nullptr);
    EXPECT_FALSE(FindWindowA(kRenderWindowClass, nullptr));
    EXPECT_FALSE(ClassRegistered(kRenderWindowClass));

    // The second Destroy finds nothing and must not report again.
    window.Destroy();
    EXPECT_EQ(boxes.boxes().size(), 1u) << "a second Destroy reported again";
    DrainMessages();
  }
}

// A host that destroys its own window first takes ours with it: what is
// left is released without a box (an ordinary shutdown, not an error).
TEST_F(RenderWindowTest, WindowDestroyedBehindItsBackIsReleasedQuietly) {
  CreateWindowed();
  // Destroying the window directly leaves the object's handles pointing at a window that no longer
  // exists.
  DestroyWindow(window_.Handle());
  window_.Destroy();
  // Releasing what is left of a window that is already gone raises no box.
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_EQ(window_.GlContext(), nullptr);
  EXPECT_EQ(window_.Handle(), nullptr);
  EXPECT_EQ(window_.DeviceContext(), nullptr);
  EXPECT_FALSE(ClassRegistered(kRenderWindowClass));
}

// On a bare X screen the 640 x 480 x 16 mode is refused. Where a display
// would accept it, the refusal is made through the seam instead. Neither
// answer leaves the cursor hidden or the display mode changed.
TEST_F(RenderWindowTest, RefusedFullScreenAsksAndNoClosesWhileYesFallsBackToAWindow) {
  // CDS_TEST asks whether 640 x 480 x 16 would be accepted, without switching.
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmPelsWidth = 640;
  mode.dmPelsHeight = 480;
  mode.dmBitsPerPel = 16;
  // Where it would be accepted, the seam fails the switch, so both answers below follow the
  // refusal path on any display.
  FailStep fail(ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL
                    ? RenderWindow::Step::kChangeDisplayMode
                    : RenderWindow::Step::kNone);
  // Baselines: neither answer may leave the cursor count or the display mode changed.
  const int cursor = CursorCount();
  const auto displayMode = CurrentDisplayMode();
  const char kQuestion[] =
      "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
      "Instead?";

  // The next box returns No, declining windowed mode.
  boxes_.QueueAnswer(kIdNo);
  EXPECT_EQ(window_.Create("Kelvara test", 640, 480, 16, 1), 0);
  // The question, then a box announcing the close, with no window or class left.
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  ExpectBox(boxes_.boxes()[0], kQuestion, "Kelvara", 0x34);
  ExpectBox(boxes_.boxes()[1], "Program Will Now Close.", "ERROR", 0x10);
  EXPECT_EQ(window_.Handle(), nullptr);
  EXPECT_FALSE(ClassRegistered(kRenderWindowClass));
  EXPECT_FALSE(FindWindowA(kRenderWindowClass, nullptr));
  // Quit's Destroy finds nothing to restore or release.
  window_.Destroy();
  EXPECT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(CursorCount(), cursor);

  // A later start in the same process works.
  boxes_.Clear();
  // This time Yes accepts the windowed fallback.
  boxes_.QueueAnswer(kIdYes);
  // Create succeeds windowed: flag 0, cursor untouched, overlapped style without WS_POPUP,
  // requested client size.
  ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 1), 1);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  ExpectBox(boxes_.boxes()[0], kQuestion, "Kelvara", 0x34);
  EXPECT_EQ(window_.Fullscreen(), 0);
  EXPECT_EQ(CursorCount(), cursor);
  const DWORD style = GetWindowLongA(window_.Handle(), GWL_STYLE);
  EXPECT_EQ(style & WS_POPUP, 0u);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  RECT client;
  GetClientRect(window_.Handle(), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  window_.Destroy();
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(CursorCount(), cursor);
  // The display mode is the one recorded at the start.
  EXPECT_EQ(CurrentDisplayMode(), displayMode);
}

// Full screen where the mode switch succeeds: these suites run inside a Wine
// virtual desktop (1024 x 768) whose display mode can be changed.
POINT ScreenSize() {
  // Primary screen size in pixels, which follows the display mode in force.
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

TEST(RenderWindowFullscreenDesktop, SwitchesTheModeWhileTheWindowLives) {
  MessageBoxRecorder boxes;
  const POINT before = ScreenSize();
  // A desktop that already measured 640 across could not show the switch.
  ASSERT_NE(before.x, 640) << "the desktop should start larger than the mode";
  int cursor = CursorCount();

  RenderWindow window(nullptr, nullptr);
  // The switch succeeds: no box, fullscreen flag 1, screen now 640 x 480.
  ASSERT_EQ(window.Create("Kelvara test", 640, 480, 16, 1), 1);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(window.Fullscreen(), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  // Third element of CurrentDisplayMode, compared with the 16 colour bits requested.
  EXPECT_EQ(std::get<2>(CurrentDisplayMode()), 16u);
  // Fullscreen hides the cursor once, dropping the count by one.
  EXPECT_EQ(CursorCount(), cursor - 1) << "the cursor is hidden";

  DWORD style = GetWindowLongA(window.Handle(), GWL_STYLE);
  DWORD exStyle = GetWindowLongA(window.Handle(), GWL_EXSTYLE);
  // A popup without caption or sizing frame, covering the whole 640 x 480 screen from the origin.
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), static_cast<DWORD>(WS_POPUP));
  EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
  EXPECT_FALSE(exStyle & WS_EX_TOOLWINDOW);
  RECT rect;
  GetWindowRect(window.Handle(), &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 640);
  EXPECT_EQ(rect.bottom, 480);

  // The splash is centred on the mode in force.
  {
    // Built while the fullscreen mode is in force, so it centres on 640 x 480 rather than on the
    // earlier desktop.
    SplashWindow splash(GetModuleHandleA(nullptr), nullptr, 102);
    RECT splashRect;
    GetWindowRect(splash.window, &splashRect);
    EXPECT_EQ(splashRect.left, 175);
    EXPECT_EQ(splashRect.top, 191);
  }

  // Quit after a Destroy must not show the cursor a second time.
  for (int destroy = 1; destroy <= 2; ++destroy) {
    // The first Destroy restores the screen size and shows the cursor; the second must change
    // neither.
    window.Destroy();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(ScreenSize().x, before.x);
    EXPECT_EQ(ScreenSize().y, before.y);
    EXPECT_EQ(CursorCount(), cursor) << "after Destroy " << destroy;
  }
  DrainMessages();
}

TEST(RenderWindowFullscreenDesktop, FailureRestoresTheDisplayBeforeItsMessage) {
  const POINT before = ScreenSize();
  int cursor = CursorCount();
  RenderWindow window(nullptr, nullptr);
  {
    // The pixel format step comes after the mode switch, so this failure must undo the switch.
    FailStep fail(RenderWindow::Step::kChoosePixelFormat);
    // Runs while the error box is up: screen size and cursor must already be back, and the window
    // and class gone.
    InspectingBoxes boxes([&] {
      EXPECT_EQ(ScreenSize().x, before.x);
      EXPECT_EQ(ScreenSize().y, before.y);
      EXPECT_EQ(CursorCount(), cursor) << "cursor hidden while the message is up";
      EXPECT_EQ(FindWindowA(kRenderWindowClass, nullptr), nullptr);
      EXPECT_FALSE(ClassRegistered(kRenderWindowClass));
    });
    EXPECT_EQ(window.Create("Kelvara test", 640, 480, 16, 1), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    ExpectBox(boxes.boxes()[0], "Can't Find A Suitable PixelFormat.", "ERROR", 0x30);
    // Destroy after the failed start has nothing to restore or report.
    window.Destroy();
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }
  // The cursor count ends where it began.
  EXPECT_EQ(CursorCount(), cursor);
  DrainMessages();
}

}  // namespace
}  // namespace kelvara
