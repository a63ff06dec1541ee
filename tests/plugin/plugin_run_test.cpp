// Runs of the real DLL, copied into a plug-in folder with a data folder of
// four small animations beside it, driven as the host drives it on one
// thread: Init, Render calls, Quit.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>
#include <psapi.h>

#include <string>

#include "support/plugin_host.h"
#include "support/test_support.h"

namespace kelvara::testing {
namespace {

void ExpectFullscreenQuestion(const SeenBox& box) {
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.text, "Run fullscreen?");
  EXPECT_EQ(box.caption, "Kelvara");
  EXPECT_EQ(box.style, 0x24u);
}

std::string CurrentDirectory() {
  char path[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof(path), path);
  return path;
}

// Only the test's data folder holds this file.
bool InTheDataFolder() {
  return GetFileAttributesA("animations\\clip1\\clip1.ini") != INVALID_FILE_ATTRIBUTES;
}

class PluginRun : public ::testing::Test {
 protected:
  void SetUp() override {
    startDirectory_ = CurrentDirectory();
    pluginPath_ = folder_.path() + "\\zar_ovededa.dll";
    ASSERT_TRUE(CopyFileA(BuiltPluginPath().c_str(), pluginPath_.c_str(), FALSE)) << GetLastError();
  }

  void TearDown() override {
    if (plugin_.module()) plugin_.Quit();
    plugin_.Unload();
    // The temporary folder cannot go while it is the working directory.
    SetCurrentDirectoryA(startDirectory_.c_str());
  }

  // settings.ini listing four animations of two white frames each.
  void WriteDataFolder() {
    std::string settings = "[Animations]\r\n";
    for (int n = 1; n <= 4; ++n) {
      std::string name = "clip" + std::to_string(n);
      settings += "anim" + std::to_string(n) + "=" + name + "\r\n";
      for (int frame = 1; frame <= 2; ++frame) {
        folder_.Write("Kelvara\\animations\\" + name + "\\" + name + std::to_string(frame) + ".bmp",
                      SolidBitmap(8, 8, 255, 255, 255));
      }
    }
    folder_.Write("Kelvara\\settings.ini", settings);
    folder_.Write("Kelvara\\animations\\clip1\\clip1.ini", "[FPS]\r\nNormal=30\r\n");
  }

  bool LoadPlugin(HWND parent = nullptr) { return plugin_.Load(pluginPath_, parent); }

  // Starts a run with the full-screen question answered No.
  int StartWindowed() {
    boxes_.QueueAnswer(IDNO);
    return plugin_.Init();
  }

  bool ClassRegistered() {
    WNDCLASSA windowClass;
    return GetClassInfoA(plugin_.library(), "OpenGLRenderingWindowClass", &windowClass) != 0;
  }

  // Fills both buffers with pure blue, so that whatever a frame draws shows.
  static void PaintBlue() {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(wglGetCurrentDC());
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // White frames, tinted strong red and green and weak blue, drawn almost
  // opaque over the blue: red comes up, blue goes down. Wine cannot read the
  // front buffer back (GL_OUT_OF_MEMORY); the back buffer still holds the
  // frame just swapped, as Mesa's software renderer keeps it.
  static void ExpectFrameDrawnOverBlue() {
    glFinish();
    while (glGetError() != GL_NO_ERROR) {
    }
    unsigned char pixel[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(pixel[0], 80) << "red " << int(pixel[0]);
    EXPECT_GT(pixel[1], 80) << "green " << int(pixel[1]);
    EXPECT_LT(pixel[2], 200) << "blue " << int(pixel[2]);
  }

  TempFolder folder_;
  BoxAnswerer boxes_;
  LoadedPlugin plugin_;
  std::string startDirectory_;
  std::string pluginPath_;
};

TEST_F(PluginRun, StartsWindowedInTheDataFolderDrawsAndLeavesNothingBehind) {
  WriteDataFolder();
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(LoadPlugin(host));
  const std::string hostDirectory = CurrentDirectory();
  ASSERT_EQ(StartWindowed(), 0);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  ExpectFullscreenQuestion(boxes_.boxes()[0]);
  // Loaded from the data folder, then the host's directory is back.
  EXPECT_EQ(CurrentDirectory(), hostDirectory);
  EXPECT_FALSE(InTheDataFolder()) << CurrentDirectory();

  std::vector<HWND> windows = RenderWindows();
  ASSERT_EQ(windows.size(), 1u);
  HWND window = windows[0];
  EXPECT_TRUE(IsWindowVisible(window));
  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  char title[64] = {};
  GetWindowTextA(window, title, sizeof(title));
  EXPECT_STREQ(title, "Kelvara " KELVARA_VERSION);
  EXPECT_EQ(wglGetCurrentContext(), nullptr) << "let go as Init ends: frames may come elsewhere";

  // The configuration message during the run leaves it alone.
  plugin_.Config();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(plugin_.Render(), 0);
  const HGLRC context = wglGetCurrentContext();
  EXPECT_NE(context, nullptr) << "the first frame binds it on the window's thread, which keeps it";
  PaintBlue();
  EXPECT_EQ(plugin_.Render(), 0);
  ExpectFrameDrawnOverBlue();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(plugin_.Render(), 0);
  EXPECT_EQ(wglGetCurrentContext(), context);

  plugin_.Quit();
  EXPECT_TRUE(RenderWindows().empty());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(ClassRegistered());
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  plugin_.Config();
  ASSERT_EQ(boxes_.boxes().size(), 3u) << "no box but the question and the two messages";
  for (size_t i : {1, 2}) {
    EXPECT_EQ(boxes_.boxes()[i].caption, "Configuration");
    EXPECT_EQ(boxes_.boxes()[i].owner, host);
    EXPECT_EQ(boxes_.boxes()[i].style, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(boxes_.boxes()[i].text.rfind("Kelvara " KELVARA_VERSION "\n", 0), 0u);
  }
  DestroyWindow(host);
  // The host's relative names resolve where they did before Init.
  EXPECT_EQ(CurrentDirectory(), hostDirectory);
}

TEST_F(PluginRun, MissingDataFolderOrSettingsFileFailsWithTheErrorBox) {
  ASSERT_TRUE(LoadPlugin());
  const std::string before = CurrentDirectory();
  EXPECT_EQ(StartWindowed(), 1);
  EXPECT_EQ(CurrentDirectory(), before);
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(boxes_.boxes()[1].text, "Settings file missing or no animations to load.");
  plugin_.Quit();
  EXPECT_TRUE(RenderWindows().empty());

  boxes_.Clear();
  folder_.Write("Kelvara\\ReadMe.txt", "no settings here\r\n");
  EXPECT_EQ(StartWindowed(), 1);
  // The folder was entered this time, and left again.
  EXPECT_EQ(CurrentDirectory(), before);
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  ExpectFullscreenQuestion(boxes_.boxes()[0]);
  const SeenBox& error = boxes_.boxes()[1];
  EXPECT_EQ(error.owner, nullptr);
  EXPECT_EQ(error.text, "Settings file missing or no animations to load.");
  EXPECT_EQ(error.caption, "Error");
  EXPECT_EQ(error.style, 0x30u);
  // The window was made but never shown; the splash is gone.
  std::vector<HWND> windows = RenderWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_FALSE(IsWindowVisible(windows[0]));
  // A failed start draws nothing and asks nothing.
  EXPECT_EQ(plugin_.Render(), 0);
  plugin_.Quit();
  EXPECT_TRUE(RenderWindows().empty());
  EXPECT_FALSE(ClassRegistered());
  EXPECT_EQ(boxes_.boxes().size(), 2u);
}

TEST_F(PluginRun, EscapeAndTheCloseBoxAreDroppedAndTheRunGoesOn) {
  WriteDataFolder();
  ASSERT_TRUE(LoadPlugin());
  ASSERT_EQ(StartWindowed(), 0);
  // The first frame binds the context on this thread, where it stays.
  EXPECT_EQ(plugin_.Render(), 0);
  HWND window = RenderWindows().at(0);
  const struct {
    UINT message;
    WPARAM wParam;
  } requests[] = {{WM_KEYDOWN, VK_ESCAPE}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_NULL, 0}};
  for (const auto& request : requests) {
    SCOPED_TRACE(request.message);
    PostMessageA(window, request.message, request.wParam, 0);
    PaintBlue();
    EXPECT_EQ(plugin_.Render(), 0);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        << "the quit request is taken off the queue";
    ExpectFrameDrawnOverBlue();
    EXPECT_TRUE(IsWindowVisible(window));
  }
  EXPECT_EQ(boxes_.boxes().size(), 1u);
}

TEST_F(PluginRun, EntriesOutsideARunDoNothingAndASecondInitReplacesTheRun) {
  WriteDataFolder();
  ASSERT_TRUE(LoadPlugin());
  const std::string before = CurrentDirectory();
  const int windowsBefore = ThreadWindowCount();
  plugin_.Quit();
  plugin_.Quit();
  EXPECT_EQ(plugin_.Render(), 0);
  EXPECT_EQ(CurrentDirectory(), before);

  ASSERT_EQ(StartWindowed(), 0);
  HWND first = RenderWindows().at(0);
  ASSERT_EQ(StartWindowed(), 0);
  EXPECT_FALSE(IsWindow(first));
  ASSERT_EQ(RenderWindows().size(), 1u);
  EXPECT_EQ(plugin_.Render(), 0);
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  ExpectFullscreenQuestion(boxes_.boxes()[1]);
  plugin_.Quit();
  plugin_.Quit();
  EXPECT_EQ(plugin_.Render(), 0);
  EXPECT_FALSE(ClassRegistered());
  EXPECT_EQ(ThreadWindowCount(), windowsBefore);
  EXPECT_EQ(boxes_.boxes().size(), 2u);
}

// Committed bytes (Wine leaves PrivateUsage at 0 and fills this in, as
// Windows does), this thread's windows, GDI and USER objects.
std::vector<size_t> Resources() {
  PROCESS_MEMORY_COUNTERS memory = {};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  return {memory.PagefileUsage, static_cast<size_t>(ThreadWindowCount()),
          GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
          GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
}

TEST_F(PluginRun, TwentyRunsInARowLeakNothingThatGrows) {
  WriteDataFolder();
  ASSERT_TRUE(LoadPlugin());
  std::vector<size_t> settled;
  for (int run = 1; run <= 20; ++run) {
    ASSERT_EQ(StartWindowed(), 0) << "run " << run;
    ASSERT_EQ(RenderWindows().size(), 1u) << "run " << run;
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(plugin_.Render(), 0);
    plugin_.Quit();
    ASSERT_TRUE(RenderWindows().empty()) << "run " << run;
    // The first runs warm up caches in the GL driver and the system.
    if (run == 3) settled = Resources();
  }
  const std::vector<size_t> last = Resources();
  EXPECT_EQ(boxes_.boxes().size(), 20u);
  EXPECT_LE(last[0], settled[0] + 4 * 1024 * 1024);
  EXPECT_EQ(last[1], settled[1]);
  EXPECT_LE(last[2], settled[2] + 4);
  EXPECT_LE(last[3], settled[3] + 4);
  std::printf("17 runs: committed bytes %zu -> %zu, GDI %zu -> %zu, USER %zu -> %zu\n", settled[0],
              last[0], settled[2], last[2], settled[3], last[3]);
}

// Runs `work` on a new thread while this one, the window's, serves its
// messages, as a host's main thread does while its playback thread draws.
template <typename Work>
void OnAnotherThread(Work work) {
  struct Call {
    static DWORD WINAPI Main(void* param) {
      (*static_cast<Work*>(param))();
      return 0;
    }
  };
  HANDLE thread = CreateThread(nullptr, 0, &Call::Main, &work, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  CloseHandle(thread);
}

TEST_F(PluginRun, RenderFromANewThreadEachTimeAndQuitOnTheInitThread) {
  WriteDataFolder();
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(LoadPlugin(host));
  ASSERT_EQ(StartWindowed(), 0);
  for (int track = 0; track < 3; ++track) {
    SCOPED_TRACE(track);
    int results = 0;
    HGLRC left = reinterpret_cast<HGLRC>(1);
    bool hostMessageKept = false;
    OnAnotherThread([&] {
      // The playback thread's own queue is the host's: Render leaves it.
      PostQuitMessage(7);
      for (int i = 0; i < 5; ++i) results += plugin_.Render();
      left = wglGetCurrentContext();
      MSG message;
      hostMessageKept =
          PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && message.wParam == 7;
    });
    EXPECT_EQ(results, 0);
    EXPECT_EQ(left, nullptr) << "a playback thread keeps nothing bound";
    EXPECT_TRUE(hostMessageKept);
  }
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  plugin_.Quit();
  EXPECT_EQ(boxes_.boxes().size(), 1u) << "no box but the question";
  EXPECT_TRUE(RenderWindows().empty());
  EXPECT_FALSE(ClassRegistered());
  DestroyWindow(host);
}

TEST_F(PluginRun, QuitAfterTheHostDestroyedItsWindowShowsNoBox) {
  WriteDataFolder();
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(LoadPlugin(host));
  ASSERT_EQ(StartWindowed(), 0);
  EXPECT_EQ(plugin_.Render(), 0);
  HWND window = RenderWindows().at(0);
  // The host closes its main window first; ours, which it owns, goes too.
  DestroyWindow(host);
  EXPECT_FALSE(IsWindow(window));
  plugin_.Quit();
  EXPECT_EQ(boxes_.boxes().size(), 1u) << "no \"SHUTDOWN ERROR\" box";
  EXPECT_FALSE(ClassRegistered());
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

// Run in the virtual desktop, where the display accepts 640 x 480 at 16 bits.
class PluginRunDesktop : public PluginRun {};

TEST_F(PluginRunDesktop, FullScreenFillsTheDisplayUntilQuit) {
  WriteDataFolder();
  ASSERT_TRUE(LoadPlugin());
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  boxes_.QueueAnswer(IDYES);
  ASSERT_EQ(plugin_.Init(), 0);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  ExpectFullscreenQuestion(boxes_.boxes()[0]);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  RECT rect = {};
  GetWindowRect(RenderWindows().at(0), &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 640);
  EXPECT_EQ(rect.bottom, 480);
  EXPECT_EQ(plugin_.Render(), 0);
  plugin_.Quit();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
}

}  // namespace
}  // namespace kelvara::testing
