// The rendering window's GL context used from more than one thread, as hosts
// that call Render from their own threads use it, and its teardown after the
// host destroyed the window first.
#include <windows.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <functional>

#include "support/test_support.h"
#include "window/render_window.h"
#include "window_test_support.h"

namespace kelvara {
namespace {

using testing::ClassRegistered;
using testing::DrainMessages;
using testing::FailStep;
using testing::kRenderWindowClass;
using testing::MessageBoxRecorder;
using testing::TakeQuitRequest;

// Runs `work` on a thread of its own and serves this thread's messages until
// it ends, as a host's window thread does while its playback thread draws.
void OnAnotherThread(const std::function<void()>& work) {
  struct Call {
    static DWORD WINAPI Main(void* param) {
      (*static_cast<const std::function<void()>*>(param))();
      return 0;
    }
  };
  HANDLE thread =
      CreateThread(nullptr, 0, &Call::Main, const_cast<std::function<void()>*>(&work), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  CloseHandle(thread);
}

// What a frame on some thread found: whether it had the context, whether
// it drew the colour asked for, and what was current on it afterwards.
struct FrameSeen {
  bool bound = false;
  bool current = false;
  GLubyte red = 0;
  HGLRC afterwards = reinterpret_cast<HGLRC>(1);
};

FrameSeen Frame(RenderWindow* window, float red) {
  FrameSeen seen;
  window->NoteFrameThread();
  seen.bound = window->BeginContextUse();
  if (seen.bound) {
    seen.current = wglGetCurrentContext() == window->GlContext();
    glClearColor(red, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    seen.red = pixel[0];
    window->Swap();
  }
  window->EndContextUse();
  seen.afterwards = wglGetCurrentContext();
  return seen;
}

class ContextThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(window_.Create("Kelvara test", 320, 240, 16, 0), 1);
    window_.Show();
    // As Init ends: frames may come from anywhere.
    window_.ReleaseContextOnThisThread();
    ASSERT_EQ(wglGetCurrentContext(), nullptr);
  }
  void TearDown() override {
    window_.Destroy();
    DrainMessages();
    TakeQuitRequest();
    EXPECT_TRUE(boxes_.boxes().empty()) << boxes_.boxes()[0].text;
    EXPECT_FALSE(ClassRegistered(kRenderWindowClass));
    EXPECT_EQ(RenderWindow::LiveContext(), nullptr);
  }

  MessageBoxRecorder boxes_;
  RenderWindow window_{nullptr, nullptr};
};

TEST_F(ContextThreads, TheWindowsThreadBindsOnceAndKeepsIt) {
  FrameSeen first = Frame(&window_, 1.0f);
  EXPECT_TRUE(first.bound);
  EXPECT_TRUE(first.current);
  EXPECT_EQ(first.red, 255);
  EXPECT_EQ(first.afterwards, window_.GlContext()) << "kept for the next frame";
  FrameSeen second = Frame(&window_, 0.0f);
  EXPECT_TRUE(second.bound);
  EXPECT_EQ(second.red, 0);
  EXPECT_EQ(second.afterwards, window_.GlContext());
}

TEST_F(ContextThreads, OtherThreadsDrawAndLetGo) {
  // One thread after another, a new one each time, as per-track hosts call.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    FrameSeen seen;
    OnAnotherThread([&] { seen = Frame(&window_, i % 2 ? 1.0f : 0.5f); });
    EXPECT_TRUE(seen.bound);
    EXPECT_TRUE(seen.current);
    EXPECT_NEAR(seen.red, i % 2 ? 255 : 128, 12);
    EXPECT_EQ(seen.afterwards, nullptr) << "a thread other than the window's keeps nothing";
  }
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(ContextThreads, AnotherThreadGetsTheContextTheWindowsThreadKept) {
  EXPECT_EQ(Frame(&window_, 1.0f).afterwards, window_.GlContext());
  // The window's thread serves its messages meanwhile, as a host's does,
  // and lets go when asked.
  FrameSeen seen;
  OnAnotherThread([&] { seen = Frame(&window_, 0.0f); });
  EXPECT_TRUE(seen.bound);
  EXPECT_EQ(seen.red, 0);
  EXPECT_EQ(seen.afterwards, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  // From now on the window's thread lets go after its frames too.
  EXPECT_EQ(Frame(&window_, 1.0f).afterwards, nullptr);
}

TEST_F(ContextThreads, TheWindowProcedureResizesWhateverThreadDraws) {
  OnAnotherThread([&] { Frame(&window_, 1.0f); });
  // A resize on the window's thread binds the context for itself.
  SetWindowPos(window_.Handle(), nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  RECT client;
  GetClientRect(window_.Handle(), &client);
  EXPECT_EQ(window_.Width(), static_cast<unsigned>(client.right));
  EXPECT_EQ(window_.Height(), static_cast<unsigned>(client.bottom));
  EXPECT_EQ(wglGetCurrentContext(), nullptr) << "given back after the resize";
  GLint viewport[4] = {};
  OnAnotherThread([&] {
    window_.NoteFrameThread();
    if (window_.BeginContextUse()) glGetIntegerv(GL_VIEWPORT, viewport);
    window_.EndContextUse();
  });
  EXPECT_EQ(viewport[2], client.right);
  EXPECT_EQ(viewport[3], client.bottom);
}

TEST(HostDestroyedTheWindow, DestroyReleasesTheRestQuietly) {
  for (bool keptByFrames : {false, true}) {
    SCOPED_TRACE(keptByFrames);
    // The host's main window owns ours; closing it takes ours along.
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    MessageBoxRecorder boxes;
    RenderWindow window(nullptr, host);
    ASSERT_EQ(window.Create("Kelvara test", 320, 240, 16, 0), 1);
    window.ReleaseContextOnThisThread();
    if (keptByFrames) Frame(&window, 1.0f);
    HWND ours = window.Handle();
    if (keptByFrames) DestroyWindow(ours);
    DestroyWindow(host);
    ASSERT_FALSE(IsWindow(ours));
    // Releases that fail on a window that no longer exists are no error.
    FailStep fail(RenderWindow::Step::kReleaseDeviceContext);
    window.Destroy();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(window.GlContext(), nullptr);
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(ClassRegistered(kRenderWindowClass)) << "the class is given back";
    EXPECT_EQ(RenderWindow::LiveContext(), nullptr);
    DrainMessages();
  }
}

TEST(HostDestroyedTheWindow, AFailureOnAWindowThatStillExistsIsStillReported) {
  MessageBoxRecorder boxes;
  RenderWindow window(nullptr, nullptr);
  ASSERT_EQ(window.Create("Kelvara test", 320, 240, 16, 0), 1);
  {
    FailStep fail(RenderWindow::Step::kDestroyWindow);
    window.Destroy();
  }
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Could Not Release hWnd.");
  EXPECT_EQ(boxes.boxes()[0].caption, "SHUTDOWN ERROR");
  EXPECT_EQ(boxes.boxes()[0].style, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
  DrainMessages();
}

}  // namespace
}  // namespace kelvara
