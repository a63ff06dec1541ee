// The plug-in's code linked straight into the test program, for what the
// DLL cannot be made to do from outside: failed allocations, a failing
// window, and the frame pump on its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <new>
#include <string>

#include "common/platform.h"
#include "plugin/vis_plugin.h"
#include "plugin/visualizer_app.h"
#include "plugin_host.h"
#include "support/test_support.h"
#include "window/render_window.h"

namespace {
// When armed, the Nth nothrow allocation from then on fails.
int g_failNothrowAt = 0;
int g_nothrowCalls = 0;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failNothrowAt > 0 && ++g_nothrowCalls == g_failNothrowAt) return nullptr;
  return std::malloc(size ? size : 1);
}

namespace kelvara::testing {
namespace {

const char kOutOfMemory[] = "Not enough memory to start the visualisation.";

class FailNthNothrowAllocation {
 public:
  explicit FailNthNothrowAllocation(int n) {
    g_nothrowCalls = 0;
    g_failNothrowAt = n;
  }
  ~FailNthNothrowAllocation() { g_failNothrowAt = 0; }
};

// A window of the test's own counting posted WM_APP messages and paints.
class Counter {
 public:
  Counter() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &Counter::Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KelvaraAppTestCounter";
    RegisterClassA(&windowClass);
    // Visible, or an invalidated window would never be painted.
    window = CreateWindowExA(0, "KelvaraAppTestCounter", "", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Counter() {
    DestroyWindow(window);
    UnregisterClassA("KelvaraAppTestCounter", GetModuleHandleA(nullptr));
  }
  HWND window = nullptr;
  int posted = 0;
  int paints = 0;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Counter*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && message == WM_APP) {
      ++self->posted;
      return 0;
    }
    if (self && message == WM_PAINT) {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      ++self->paints;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
};

void DrainQueue() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) DispatchMessageA(&message);
  }
}

// An application never started has no animations: each frame's drawing
// reports that in a box, which tells the test the frame was drawn.
class FramePump : public ::testing::Test {
 protected:
  void SetUp() override { DrainQueue(); }
  MessageBoxRecorder boxes_;
  VisualizerApp app_{GetModuleHandleA(nullptr), nullptr};
  Counter counter_;
};

TEST_F(FramePump, ServesAHundredMessagesAndLeavesTheRestForTheNextFrame) {
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(PostMessageA(counter_.window, WM_APP, i, 0));
  const int expected[] = {100, 150, 150};
  for (int frame = 0; frame < 3; ++frame) {
    app_.Frame();
    EXPECT_EQ(counter_.posted, expected[frame]) << "frame " << frame;
    EXPECT_EQ(boxes_.boxes().size(), static_cast<size_t>(frame + 1)) << "each frame is drawn";
  }
}

TEST_F(FramePump, TheQuitRequestEndsThePumpAndIsDropped) {
  for (int i = 0; i < 5; ++i) PostMessageA(counter_.window, WM_APP, i, 0);
  PostQuitMessage(0);
  // A paint waits behind the quit request.
  counter_.paints = 0;
  InvalidateRect(counter_.window, nullptr, FALSE);
  app_.Frame();
  EXPECT_EQ(counter_.posted, 5);
  EXPECT_EQ(counter_.paints, 0);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(boxes_.boxes().size(), 1u) << "the frame is still drawn";
  app_.Frame();
  EXPECT_EQ(counter_.paints, 1);
  EXPECT_EQ(boxes_.boxes().size(), 2u);
}

// The plug-in's entries as linked into this program; its own module is the
// "plug-in file", whose folder holds no data folder.
class PluginEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[MAX_PATH];
    GetCurrentDirectoryA(sizeof(path), path);
    startDirectory_ = path;
    module_ = *GetModule(0);
    module_.instance = GetModuleHandleA(nullptr);
  }
  void TearDown() override {
    Quit(&module_);
    RenderWindow::FailStepForTesting(RenderWindow::Step::kNone);
    SetCurrentDirectoryA(startDirectory_.c_str());
  }
  void ExpectErrorBox(const RecordedBox& box, const std::string& text) {
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.style, 0x30u);
  }
  MessageBoxRecorder boxes_;
  VisModule module_;
  std::string startDirectory_;
};

TEST_F(PluginEntries, NoMemoryForTheApplicationTheWindowOrTheSetIsAnError) {
  // The first allocation is the application itself, then its window and its
  // animation set; not even the question is asked.
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    boxes_.Clear();
    {
      FailNthNothrowAllocation fail(failing);
      EXPECT_EQ(Init(&module_), 1);
    }
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    ExpectErrorBox(boxes_.boxes()[0], kOutOfMemory);
    // A failed application stays until Quit; none at all leaves nothing.
    EXPECT_EQ(currentApp != nullptr, failing > 1);
    EXPECT_EQ(Render(&module_), 0);
    EXPECT_EQ(boxes_.boxes().size(), 1u) << "a failed start draws nothing";
    Quit(&module_);
    EXPECT_EQ(currentApp, nullptr);
    EXPECT_EQ(boxes_.boxes().size(), 1u);
  }
}

TEST_F(PluginEntries, AFailingWindowTellsTheUserThenInitReportsTheError) {
  RenderWindow::FailStepForTesting(RenderWindow::Step::kCreateWindow);
  EXPECT_EQ(Init(&module_), 1);
  ASSERT_EQ(boxes_.boxes().size(), 3u);
  EXPECT_EQ(boxes_.boxes()[0].text, "Run fullscreen?");
  EXPECT_EQ(boxes_.boxes()[1].text, "Window Creation Error.");
  EXPECT_EQ(boxes_.boxes()[2].caption, "Error");
  EXPECT_EQ(boxes_.boxes()[2].style, 0x30u);
  EXPECT_EQ(Render(&module_), 0);
  RenderWindow::FailStepForTesting(RenderWindow::Step::kNone);
  // The second release of the half-made window reports nothing.
  Quit(&module_);
  EXPECT_EQ(boxes_.boxes().size(), 3u);
  EXPECT_EQ(currentApp, nullptr);
}

TEST_F(PluginEntries, NullModuleFallsBackToTheRecord) {
  EXPECT_EQ(Init(nullptr), 1);
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(boxes_.boxes()[1].caption, "Error");
  Config(nullptr);
  EXPECT_EQ(boxes_.boxes().back().caption, "Configuration");
  EXPECT_EQ(boxes_.boxes().back().owner, nullptr);
  Quit(nullptr);
  EXPECT_EQ(currentApp, nullptr);
}

// Start in a data folder of one animation: the question, the window, the
// load; without memory for the splash the start goes on.
class AppStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[MAX_PATH];
    GetCurrentDirectoryA(sizeof(path), path);
    startDirectory_ = path;
    folder_.Write("settings.ini", "[Animations]\r\nanim1=solo\r\n");
    folder_.Write("animations\\solo\\solo1.bmp", SolidBitmap(4, 4, 200, 100, 50));
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.path().c_str()));
  }
  void TearDown() override { SetCurrentDirectoryA(startDirectory_.c_str()); }
  TempFolder folder_;
  MessageBoxRecorder boxes_;
  std::string startDirectory_;
};

TEST_F(AppStart, GoesOnWithoutASplash) {
  VisualizerApp app(GetModuleHandleA(nullptr), nullptr);
  {
    FailNthNothrowAllocation fail(1);
    EXPECT_EQ(app.Start(), 1);
    EXPECT_GE(g_nothrowCalls, 1);
  }
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "Run fullscreen?");
  EXPECT_EQ(boxes_.boxes()[0].caption, "Kelvara");
  EXPECT_EQ(boxes_.boxes()[0].style, 0x24u);
  EXPECT_EQ(boxes_.boxes()[0].owner, nullptr);
  ASSERT_NE(app.renderWindow->window, nullptr);
  EXPECT_TRUE(IsWindowVisible(app.renderWindow->window));
  app.Frame();
  app.Stop();
  EXPECT_FALSE(IsWindow(app.renderWindow->window));
}

}  // namespace
}  // namespace kelvara::testing
