/*
 * Checks RenderWindow through its public fields: construction, windowed creation, the projection
 * Resize sets up, the window procedure's replies, and the boxes Create and Destroy raise when a
 * step fails. The RenderWindowTest fixture owns a MessageBoxRecorder and a RenderWindow. Its
 * TearDown destroys the window, drains messages, takes any quit request and checks the class is
 * gone, so each test starts with nothing registered. Failures are injected through
 * RenderWindow::FailStepForTesting, a process-wide setting that the FailStep guard or the
 * fullscreen fixture's TearDown puts back to kNone. The two parameterised suites run one case per
 * failing step, each named from its expected message.
 */
#include "window/render_window.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/random.h"
#include "support/test_support.h"
#include "window_test_support.h"

namespace kelvara {
namespace {

using testing::ClassRegistered;
using testing::CurrentDisplayMode;
using testing::CursorCount;
using testing::DrainMessages;
using testing::InspectingBoxes;
using testing::MessageBoxRecorder;
using testing::TakeQuitRequest;

// Class name Create registers; tests find the window and check registration by this name.
constexpr char kClass[] = "OpenGLRenderingWindowClass";
// Question shown when the fullscreen mode is refused; the embedded newline breaks it over two
// lines.
constexpr char kFallbackQuestion[] =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
    "Instead?";

// Resets the failure seam whatever the test's outcome.
struct FailStep {
  // FailStepForTesting is static, so the chosen step stays armed for every RenderWindow until it
  // is reset.
  explicit FailStep(RenderWindow::Step step) { RenderWindow::FailStepForTesting(step); }
  // Runs even when an ASSERT leaves the test early, so no later test's Create or Destroy fails by
  // accident.
  ~FailStep() { RenderWindow::FailStepForTesting(RenderWindow::Step::kNone); }
};

class RenderWindowTest : public ::testing::Test {
 protected:
  // Destroy comes first so the class check below sees the state after release. Draining and taking
  // the quit request keep messages and quit requests posted here from reaching the next test.
  void TearDown() override {
    window_.Destroy();
    DrainMessages();
    TakeQuitRequest();
    EXPECT_FALSE(ClassRegistered(kClass)) << "a test left the class registered";
  }
  // Arguments are title, width, height, colour bits and the fullscreen flag; Create returns 1 on
  // success, and an empty box record proves the start raised nothing.
  void CreateWindowed() {
    ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 0), 1);
    ASSERT_TRUE(boxes_.boxes().empty());
  }
  // SendMessageA calls the window procedure synchronously and hands back its return value, which
  // the tests compare.
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window_.window, message, wParam, lParam);
  }

  // Declared before window_, so it is built first and destroyed last, covering every box the
  // window raises.
  MessageBoxRecorder boxes_;
  // A null first argument ends up as this module's handle, as the construction test shows; the
  // second argument is the parent window.
  RenderWindow window_{nullptr, nullptr};
};

// SteeredClock pins the clock at 987654, so if construction seeds from the clock, reseeding with
// the same value replays the same two draws.
TEST_F(RenderWindowTest, ConstructionStartsEmptyAndSeedsTheGeneratorFromTheClock) {
  testing::SteeredClock clock(987654);
  // The parent handle is only stored and compared, so it need not name a real window.
  RenderWindow fresh(nullptr, reinterpret_cast<HWND>(0x1234));
  int first = RandomDraw();
  int second = RandomDraw();
  SeedRandomWith(987654);
  EXPECT_EQ(RandomDraw(), first);
  EXPECT_EQ(RandomDraw(), second);

  EXPECT_EQ(fresh.instance, GetModuleHandleA(nullptr));
  EXPECT_EQ(fresh.parentWindow, reinterpret_cast<HWND>(0x1234));
  // Everything else stays zero or null until Create runs.
  EXPECT_EQ(fresh.fontBase, 0u);
  EXPECT_EQ(fresh.colorBits, 0);
  EXPECT_EQ(fresh.width, 0u);
  EXPECT_EQ(fresh.height, 0u);
  EXPECT_EQ(fresh.glContext, nullptr);
  EXPECT_EQ(fresh.deviceContext, nullptr);
  EXPECT_EQ(fresh.window, nullptr);
  EXPECT_EQ(fresh.fullscreen, 0);
}

TEST_F(RenderWindowTest, WindowedCreateGivesAHiddenWindowWithItsContextCurrent) {
  CreateWindowed();
  ASSERT_NE(window_.window, nullptr);
  EXPECT_EQ(window_.width, 640u);
  EXPECT_EQ(window_.height, 480u);
  EXPECT_EQ(window_.colorBits, 16);
  EXPECT_EQ(window_.fullscreen, 0);

  // The client area, not the outer frame, gets the requested 640 x 480, so the outer rectangle
  // grows by the borders; it sits at the screen's origin.
  RECT client;
  GetClientRect(window_.window, &client);
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  RECT outer;
  GetWindowRect(window_.window, &outer);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);

  // Create leaves the window hidden; Show below makes it visible.
  EXPECT_FALSE(IsWindowVisible(window_.window));
  DWORD style = GetWindowLongA(window_.window, GWL_STYLE);
  DWORD exStyle = GetWindowLongA(window_.window, GWL_EXSTYLE);
  // WS_POPUP is in the mask so the check also proves the windowed style leaves it out.
  EXPECT_EQ(style & (WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_POPUP),
            static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  EXPECT_EQ(exStyle & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW),
            static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_TOOLWINDOW));
  char title[64];
  GetWindowTextA(window_.window, title, sizeof(title));
  EXPECT_STREQ(title, "Kelvara test");
  // A null parent was given, so the window has none.
  EXPECT_EQ(GetParent(window_.window), nullptr);

  WNDCLASSA info;
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kClass, &info));
  // Class style, cursor and icon as Create registers them; no background brush is set.
  EXPECT_EQ(info.style, 0x23u);
  EXPECT_EQ(info.hbrBackground, nullptr);
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
  EXPECT_EQ(info.hIcon, LoadIconA(nullptr, MAKEINTRESOURCEA(32517)));

  // Create leaves its context current on the calling thread, so the GL calls in these tests need
  // no binding of their own.
  EXPECT_EQ(wglGetCurrentContext(), window_.glContext);
  EXPECT_EQ(wglGetCurrentDC(), window_.deviceContext);
  // The window's user data holds the RenderWindow's address, which the window procedure reads to
  // reach the object.
  EXPECT_EQ(GetWindowLongA(window_.window, GWL_USERDATA), reinterpret_cast<LONG>(&window_));
  PIXELFORMATDESCRIPTOR format;
  DescribePixelFormat(window_.deviceContext, GetPixelFormat(window_.deviceContext), sizeof(format),
                      &format);
  EXPECT_TRUE(format.dwFlags & PFD_DOUBLEBUFFER);
  EXPECT_TRUE(format.dwFlags & PFD_SUPPORT_OPENGL);

  // The font lists exist, one per character from the space on.
  ASSERT_NE(window_.fontBase, 0u);
  // Checking the first list and fontBase + 95 covers 96 lists, character codes 32 to 127.
  EXPECT_TRUE(glIsList(window_.fontBase));
  EXPECT_TRUE(glIsList(window_.fontBase + 95));

  window_.Show();
  EXPECT_TRUE(IsWindowVisible(window_.window));
  // A nonzero Swap result means the buffer swap went through on the shown window.
  EXPECT_NE(window_.Swap(), FALSE);

  // A clean Destroy raises no box, unbinds and deletes the context, destroys the window and
  // unregisters the class.
  window_.Destroy();
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_EQ(window_.glContext, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_FALSE(FindWindowA(kClass, nullptr));
  EXPECT_FALSE(ClassRegistered(kClass));
}

TEST_F(RenderWindowTest, ProjectionIsPixelExactFromTheBottomLeft) {
  CreateWindowed();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 480);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  // Black clear colour with full alpha, which the pixel check below relies on for the neighbours.
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

  // Resize cleared the back buffer to black; one point at pixel (17, 5)
  // counted from the bottom-left must land exactly there.
  glDisable(GL_TEXTURE_2D);
  // Texturing was switched off just above so the point takes this red directly.
  glColor3ub(255, 0, 0);
  glBegin(GL_POINTS);
  // Under the pixel-exact bottom-left projection, 17.5, 5.5 is the centre of pixel (17, 5), so
  // rasterisation cannot round to a neighbour.
  glVertex2f(17.5f, 5.5f);
  glEnd();
  glFinish();
  unsigned char pixels[3][3][4];
  glReadBuffer(GL_BACK);
  // Reads the 3 x 3 block from (16, 4) to (18, 6); rows come bottom-up, so pixels[1][1] is pixel
  // (17, 5).
  glReadPixels(16, 4, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      bool centre = x == 1 && y == 1;
      // Only the centre is red; the eight neighbours stay black from Resize's clear.
      EXPECT_EQ(pixels[y][x][0], centre ? 255 : 0) << "at " << 16 + x << "," << 4 + y;
      EXPECT_EQ(pixels[y][x][1], 0);
    }
  }
}

TEST_F(RenderWindowTest, ResizeNeverStoresAZeroHeight) {
  CreateWindowed();
  // A zero height is stored and projected as 1.
  window_.Resize(200, 0);
  EXPECT_EQ(window_.width, 200u);
  EXPECT_EQ(window_.height, 1u);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 200);
  EXPECT_EQ(viewport[3], 1);

  // Only the height is clamped: a zero width stays zero.
  window_.Resize(0, 50);
  EXPECT_EQ(window_.width, 0u);
  EXPECT_EQ(window_.height, 50u);

  // A resize puts black back as the clear colour.
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  // The clear colour was set to white just above, so black afterwards proves Resize itself put it
  // back.
  window_.Resize(640, 480);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
}

TEST_F(RenderWindowTest, WindowProcedureResizesOnlyOnceAttached) {
  CreateWindowed();
  // MAKELPARAM packs width 320 in the low word and height 0 in the high word, so the procedure
  // resizes to 320 x 1 and returns 0.
  EXPECT_EQ(Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 0)), 0);
  EXPECT_EQ(window_.width, 320u);
  EXPECT_EQ(window_.height, 1u);

  // As while CreateWindowExA runs: no object in the user data yet.
  SetWindowLongA(window_.window, GWL_USERDATA, 0);
  // With the user data zeroed the procedure has no object to resize, so it ignores WM_SIZE and the
  // stored size stays 320 x 1.
  EXPECT_EQ(Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 90)), 0);
  EXPECT_EQ(window_.width, 320u);
  EXPECT_EQ(window_.height, 1u);
}

TEST_F(RenderWindowTest, EscapeCloseAndAltF4OnlyAskToQuit) {
  CreateWindowed();
  // Clears what Create posted, so the quit checks below see only this test's requests.
  DrainMessages();
  TakeQuitRequest();

  // Escape posts WM_QUIT with exit code 0 and returns 0; the window is not destroyed.
  EXPECT_EQ(Send(WM_KEYDOWN, VK_ESCAPE, 0), 0);
  MSG quit;
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0u);

  // Other keys ask for no quit: 'A' gets the default reply and space returns 0.
  EXPECT_EQ(Send(WM_KEYDOWN, 'A', 0), DefWindowProcA(window_.window, WM_KEYDOWN, 'A', 0));
  EXPECT_EQ(Send(WM_KEYDOWN, VK_SPACE, 0), 0);
  EXPECT_FALSE(TakeQuitRequest());

  // Close only asks to quit; the window still exists afterwards, left for Destroy.
  EXPECT_EQ(Send(WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(TakeQuitRequest());
  EXPECT_TRUE(IsWindow(window_.window));

  // Alt+F4 arrives as SC_CLOSE, which default processing turns into WM_CLOSE.
  Send(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(TakeQuitRequest());
  EXPECT_TRUE(IsWindow(window_.window));
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(RenderWindowTest, ScreenSaverAndMonitorPowerAreRefusedOtherCommandsAreNot) {
  CreateWindowed();
  // Both commands are swallowed with 0, so the window is left as it was.
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
  EXPECT_FALSE(IsIconic(window_.window));

  // Any other command gets default processing: minimising happens, and the
  // WM_SIZE it brings projects onto a one-pixel-high area.
  window_.Show();
  // SC_MINIMIZE falls through to default processing, which minimises the window and sends WM_SIZE
  // with a zero client height.
  Send(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(window_.window));
  // That zero height arrives through Resize as 1.
  EXPECT_EQ(window_.height, 1u);
}

TEST_F(RenderWindowTest, BackgroundCountsAsErasedAndPaintOnlyValidates) {
  CreateWindowed();
  HDC dc = GetDC(window_.window);
  // Returning 1 tells Windows the background counts as erased, so no brush paints over the GL
  // frame.
  EXPECT_EQ(Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  ReleaseDC(window_.window, dc);

  window_.Show();
  InvalidateRect(window_.window, nullptr, FALSE);
  // WM_PAINT validates the update region without drawing, so GetUpdateRect then finds nothing to
  // repaint.
  EXPECT_EQ(Send(WM_PAINT, 0, 0), 0);
  EXPECT_FALSE(GetUpdateRect(window_.window, nullptr, FALSE));
}

TEST_F(RenderWindowTest, SecondDestroyReleasesAndReportsNothing) {
  CreateWindowed();
  // Count taken after Create, so a cursor shown by either Destroy would change it.
  int cursor = CursorCount();
  window_.Destroy();
  // The second call finds everything released: it raises no box and leaves the fields null.
  window_.Destroy();
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_EQ(CursorCount(), cursor);
  EXPECT_EQ(window_.window, nullptr);
  EXPECT_EQ(window_.deviceContext, nullptr);
}

TEST_F(RenderWindowTest, TakenClassNameFailsRegistrationAndTearsNothingDown) {
  // Registering the same class name first with a default procedure makes Create's own registration
  // fail.
  WNDCLASSA other = {};
  other.lpfnWndProc = DefWindowProcA;
  other.hInstance = GetModuleHandleA(nullptr);
  other.lpszClassName = kClass;
  ASSERT_TRUE(RegisterClassA(&other));

  EXPECT_EQ(window_.Create("Kelvara test", 640, 480, 16, 0), 0);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "Failed To Register The Window Class.");
  EXPECT_EQ(boxes_.boxes()[0].caption, "ERROR");
  EXPECT_EQ(boxes_.boxes()[0].style, 0x30u);
  EXPECT_EQ(boxes_.boxes()[0].owner, nullptr);
  // Create stops at registration, before any window exists.
  EXPECT_EQ(window_.window, nullptr);

  // The class is someone else's: Destroy must leave it alone.
  window_.Destroy();
  // Destroy did not unregister a class this Create never registered.
  EXPECT_TRUE(ClassRegistered(kClass));
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  // Unregistered by hand so TearDown's check passes.
  UnregisterClassA(kClass, GetModuleHandleA(nullptr));
}

// One case per failure after the class is registered.
struct CreateFailure {
  // The step FailStep makes fail.
  RenderWindow::Step step;
  // Text the ERROR box must show; CaseName also turns it into the case's name.
  const char* text;
};
// "Can't Set The PixelFormat." -> CantSetThePixelFormat
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // Keeps only letters and digits, since gtest accepts just those and underscores in parameter
  // names.
  std::string name;
  for (const char* c = info.param.text; *c; ++c) {
    // The unsigned char cast keeps isalnum defined for bytes above 127.
    if (isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

class RenderWindowCreateFailure : public ::testing::TestWithParam<CreateFailure> {};

TEST_P(RenderWindowCreateFailure, TearsDownBeforeReportingAndLeavesNothing) {
  // Armed before the window is built, so the chosen step fails during Create.
  FailStep fail(GetParam().step);
  RenderWindow window(nullptr, nullptr);
  int seen = 0;
  // Runs while the box is up, so it checks that Create had already destroyed the window,
  // unregistered the class and dropped the context before reporting.
  InspectingBoxes boxes([&](const InspectingBoxes::Box&) {
    ++seen;
    EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr) << "window still there";
    EXPECT_FALSE(ClassRegistered(kClass)) << "class still registered";
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(window.glContext, nullptr);
    EXPECT_EQ(window.deviceContext, nullptr);
  });
  EXPECT_EQ(window.Create("Kelvara test", 640, 480, 16, 0), 0);
  // Exactly one box: the failed step, with no further report from the teardown.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, GetParam().text);
  EXPECT_EQ(boxes.boxes()[0].caption, "ERROR");
  EXPECT_EQ(boxes.boxes()[0].style, 0x30u);
  // The inspection ran once, for that single box.
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(window.window, nullptr);

  // The host still calls Quit, and so Destroy, after a failed start.
  window.Destroy();
  // Nothing is left for Destroy to release, so no further box appears.
  EXPECT_EQ(boxes.boxes().size(), 1u);
  // Clears any messages still queued from the failed start.
  DrainMessages();
}

// Cases are listed in the order Create performs the steps, from window creation to making the
// context current.
INSTANTIATE_TEST_SUITE_P(
    EachStep, RenderWindowCreateFailure,
    ::testing::Values(
        CreateFailure{RenderWindow::Step::kCreateWindow, "Window Creation Error."},
        CreateFailure{RenderWindow::Step::kGetDeviceContext, "Can't Create A GL Device Context."},
        CreateFailure{RenderWindow::Step::kChoosePixelFormat, "Can't Find A Suitable PixelFormat."},
        CreateFailure{RenderWindow::Step::kSetPixelFormat, "Can't Set The PixelFormat."},
        CreateFailure{RenderWindow::Step::kCreateContext, "Can't Create A GL Rendering Context."},
        CreateFailure{RenderWindow::Step::kMakeCurrent,
                      "Can't Activate The GL Rendering Context."}),
    CaseName<CreateFailure>);

struct DestroyFailure {
  RenderWindow::Step step;
  const char* text;
};

class RenderWindowDestroyFailure : public ::testing::TestWithParam<DestroyFailure> {};

TEST_P(RenderWindowDestroyFailure, ReportsAndCarriesOnWithTheNextRelease) {
  MessageBoxRecorder boxes;
  RenderWindow window(nullptr, nullptr);
  // A real, successful start, so Destroy has everything to release.
  ASSERT_EQ(window.Create("Kelvara test", 640, 480, 16, 0), 1);
  {
    // The failure covers only this first Destroy; the guard resets at the closing brace.
    FailStep fail(GetParam().step);
    window.Destroy();
  }
  // One box for the failed step; the rest of the release continues without another.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, GetParam().text);
  EXPECT_EQ(boxes.boxes()[0].caption, "SHUTDOWN ERROR");
  EXPECT_EQ(boxes.boxes()[0].style, 0x40u);
  EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
  // Though a step failed, later releases still happened: context cleared, window destroyed, class
  // unregistered.
  EXPECT_EQ(window.glContext, nullptr);
  EXPECT_FALSE(FindWindowA(kClass, nullptr));
  EXPECT_FALSE(ClassRegistered(kClass));

  // Nothing remains, so the second Destroy must report nothing.
  window.Destroy();
  EXPECT_EQ(boxes.boxes().size(), 1u) << "a second Destroy reported again";
  DrainMessages();
}

// One case per release step that Destroy performs.
INSTANTIATE_TEST_SUITE_P(
    EachStep, RenderWindowDestroyFailure,
    ::testing::Values(
        DestroyFailure{RenderWindow::Step::kReleaseCurrent, "Release Of DC And RC Failed."},
        DestroyFailure{RenderWindow::Step::kDeleteContext, "Release Rendering Context Failed."},
        DestroyFailure{RenderWindow::Step::kReleaseDeviceContext, "Release Device Context Failed."},
        DestroyFailure{RenderWindow::Step::kDestroyWindow, "Could Not Release hWnd."},
        DestroyFailure{RenderWindow::Step::kUnregisterClass, "Could Not Unregister Class."}),
    CaseName<DestroyFailure>);

TEST_F(RenderWindowTest, WindowDestroyedBehindItsBackIsReported) {
  CreateWindowed();
  // Destroying the window directly leaves RenderWindow's handles pointing at a window that no
  // longer exists.
  DestroyWindow(window_.window);
  window_.Destroy();
  // Destroy then reports two failures, in order: releasing the vanished window's device context,
  // then releasing the window handle.
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(boxes_.boxes()[0].text, "Release Device Context Failed.");
  EXPECT_EQ(boxes_.boxes()[1].text, "Could Not Release hWnd.");
  for (const auto& box : boxes_.boxes()) {
    EXPECT_EQ(box.caption, "SHUTDOWN ERROR");
    EXPECT_EQ(box.style, 0x40u);
  }
  // Handles are cleared even after the failed releases, and the class is still unregistered.
  EXPECT_EQ(window_.window, nullptr);
  EXPECT_EQ(window_.deviceContext, nullptr);
  EXPECT_FALSE(ClassRegistered(kClass));
  boxes_.Clear();
}

// On a bare X screen the 640 x 480 x 16 mode is refused. Where a display
// would accept it, the refusal is made through the seam instead.
class RenderWindowFullscreenRefused : public RenderWindowTest {
 protected:
  // CDS_TEST only asks whether the mode would be accepted, without switching. Where it would, the
  // seam fails the switch, so Create takes the refusal path either way.
  void SetUp() override {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmBitsPerPel = 16;
    if (ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL) {
      RenderWindow::FailStepForTesting(RenderWindow::Step::kChangeDisplayMode);
    }
  }
  void TearDown() override {
    // Reset before the base TearDown so its Destroy runs with no step failing.
    RenderWindow::FailStepForTesting(RenderWindow::Step::kNone);
    RenderWindowTest::TearDown();
  }
  // The ASSERT stops before indexing past the recorded boxes.
  void ExpectQuestion(size_t index) {
    ASSERT_GT(boxes_.boxes().size(), index);
    EXPECT_EQ(boxes_.boxes()[index].text, kFallbackQuestion);
    EXPECT_EQ(boxes_.boxes()[index].caption, "Kelvara");
    EXPECT_EQ(boxes_.boxes()[index].style, 0x34u);
    EXPECT_EQ(boxes_.boxes()[index].owner, nullptr);
  }
};

TEST_F(RenderWindowFullscreenRefused, YesFallsBackToAWindow) {
  auto mode = CurrentDisplayMode();
  int cursor = CursorCount();
  // The queued answer is what the next box returns: yes accepts windowed mode.
  boxes_.QueueAnswer(kIdYes);
  // With the fallback accepted, Create succeeds and builds an ordinary window.
  ASSERT_EQ(window_.Create("Kelvara test", 640, 480, 16, 1), 1);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  ExpectQuestion(0);
  EXPECT_EQ(window_.fullscreen, 0);
  // Fullscreen was never entered, so the cursor was never hidden.
  EXPECT_EQ(CursorCount(), cursor);
  // Windowed styling: no WS_POPUP, a normal frame and the requested client size.
  DWORD style = GetWindowLongA(window_.window, GWL_STYLE);
  EXPECT_EQ(style & WS_POPUP, 0u);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  RECT client;
  GetClientRect(window_.window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);

  window_.Destroy();
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(CursorCount(), cursor);
  // Destroy leaves the display mode as it found it.
  EXPECT_TRUE(CurrentDisplayMode() == mode);
}

TEST_F(RenderWindowFullscreenRefused, NoClosesAndLeavesNothingRegistered) {
  int cursor = CursorCount();
  // No declines the fallback.
  boxes_.QueueAnswer(kIdNo);
  EXPECT_EQ(window_.Create("Kelvara test", 640, 480, 16, 1), 0);
  // The question, then a second box saying the program closes.
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  ExpectQuestion(0);
  EXPECT_EQ(boxes_.boxes()[1].text, "Program Will Now Close.");
  EXPECT_EQ(boxes_.boxes()[1].caption, "ERROR");
  EXPECT_EQ(boxes_.boxes()[1].style, 0x10u);
  EXPECT_EQ(boxes_.boxes()[1].owner, nullptr);
  EXPECT_EQ(window_.window, nullptr);
  // The fullscreen flag is cleared even though no window was made.
  EXPECT_EQ(window_.fullscreen, 0);
  EXPECT_FALSE(ClassRegistered(kClass));
  EXPECT_FALSE(FindWindowA(kClass, nullptr));

  // Quit's Destroy finds nothing to restore or release.
  window_.Destroy();
  EXPECT_EQ(boxes_.boxes().size(), 2u);
  // The cursor was never hidden, so nothing was shown again.
  EXPECT_EQ(CursorCount(), cursor);

  // A later start in the same process works.
  boxes_.Clear();
  // A windowed retry after the refusal succeeds with no box, so the failed start left no class or
  // state behind.
  EXPECT_EQ(window_.Create("Kelvara test", 640, 480, 16, 0), 1);
  EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
}  // namespace kelvara
