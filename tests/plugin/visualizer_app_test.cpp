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
#include "support/plugin_host.h"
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

// Takes this thread's waiting WM_APP messages off the queue; their count.
int TakeWaiting() {
  MSG message;
  int count = 0;
  while (PeekMessageA(&message, nullptr, WM_APP, WM_APP, PM_REMOVE)) ++count;
  return count;
}

// An application never started has no window and so no GL context: after
// serving the queue, each frame is skipped (the next one tries again)
// without drawing or a box.
class FramePump : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message != WM_QUIT) DispatchMessageA(&message);
    }
  }
  void Post(int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, i, 0));
  }
  MessageBoxRecorder boxes_;
  VisualizerApp app_{GetModuleHandleA(nullptr), nullptr};
};

TEST_F(FramePump, ServesAtMostAHundredMessagesAndThenDraws) {
  Post(150);
  app_.Frame();
  EXPECT_EQ(TakeWaiting(), 50);
  Post(99);
  app_.Frame();
  EXPECT_EQ(TakeWaiting(), 0);
  app_.Frame();
  EXPECT_TRUE(boxes_.boxes().empty()) << "a frame without a context draws nothing";
}

TEST_F(FramePump, TheQuitRequestEndsThePumpAndIsDropped) {
  // A visible window, or an invalidated one would never be painted. Its paint
  // waits behind the quit request.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr,
                                nullptr, nullptr, nullptr);
  UpdateWindow(window);
  Post(5);
  PostQuitMessage(0);
  InvalidateRect(window, nullptr, FALSE);
  app_.Frame();
  EXPECT_EQ(TakeWaiting(), 0);
  EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "painted past the quit request";
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  app_.Frame();
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  EXPECT_TRUE(boxes_.boxes().empty());
  DestroyWindow(window);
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
    EXPECT_EQ(boxes_.boxes()[0].owner, nullptr);
    EXPECT_EQ(boxes_.boxes()[0].text, kOutOfMemory);
    EXPECT_EQ(boxes_.boxes()[0].caption, "Error");
    EXPECT_EQ(boxes_.boxes()[0].style, 0x30u);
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

// In a data folder of one animation: the question, the window, the load.
TEST_F(PluginEntries, StartGoesOnWithoutMemoryForTheSplash) {
  TempFolder folder;
  folder.Write("settings.ini", "[Animations]\r\nanim1=solo\r\n");
  folder.Write("animations\\solo\\solo1.bmp", SolidBitmap(4, 4, 200, 100, 50));
  ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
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
  ASSERT_NE(app.Window()->Handle(), nullptr);
  EXPECT_TRUE(IsWindowVisible(app.Window()->Handle()));
  app.Frame();
  app.Stop();
  EXPECT_FALSE(IsWindow(app.Window()->Handle()));
  SetCurrentDirectoryA(startDirectory_.c_str());
}

}  // namespace
}  // namespace kelvara::testing
