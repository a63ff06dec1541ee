// Runs of the real DLL with a [Display] section in settings.ini: each start
// choice asks or does not ask as set, desktop full screen covers the screen
// without touching the display mode, and with the section absent, at its
// defaults or with refused values the start is the classic one.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <tuple>

#include "plugin_host.h"
#include "support/test_support.h"

namespace kelvara::testing {
namespace {

const char kQuestion[] = "Run fullscreen?";
const char kModeRefused[] =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
    "Instead?";

std::tuple<DWORD, DWORD, DWORD> DisplayMode() {
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel};
}

class DisplayStart : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof(startDirectory_), startDirectory_);
    pluginPath_ = folder_.path() + "\\zar_ovededa.dll";
    ASSERT_TRUE(CopyFileA(BuiltPluginPath().c_str(), pluginPath_.c_str(), FALSE));
    for (int n = 1; n <= 4; ++n) {
      const std::string name = "clip" + std::to_string(n);
      folder_.Write("Kelvara\\animations\\" + name + "\\" + name + "1.bmp",
                    SolidBitmap(8, 8, 255, 255, 255));
    }
  }
  void TearDown() override {
    if (plugin_.module()) plugin_.Quit();
    plugin_.Unload();
    SetCurrentDirectoryA(startDirectory_);
  }

  // Starts a run whose settings.ini ends with `display`; 0 when it started.
  int Start(const std::string& display) {
    folder_.Write(
        "Kelvara\\settings.ini",
        "[Animations]\r\nanim1=clip1\r\nanim2=clip2\r\nanim3=clip3\r\nanim4=clip4\r\n" + display);
    if (!plugin_.Load(pluginPath_)) return -1;
    return plugin_.Init();
  }

  HWND Window() {
    auto windows = RenderWindows();
    return windows.size() == 1 ? windows[0] : nullptr;
  }

  TempFolder folder_;
  BoxAnswerer boxes_;
  LoadedPlugin plugin_;
  char startDirectory_[MAX_PATH] = {};
  std::string pluginPath_;
};

// The classic start, whatever a [Display] section that says nothing new
// holds: the question, then a 640 x 480 window with the classic styles, in
// which Alt+Enter changes nothing.
TEST_F(DisplayStart, AbsentDefaultOrRefusedSettingsGiveTheClassicStart) {
  const char* sections[] = {
      "",
      "[Display]\r\nStart=ask\r\nFullScreen=switch\r\nPicture=fit\r\nWindowWidth=640\r\n"
      "WindowHeight=480\r\nVSync=off\r\n",
      "[Display]\r\nStart=always\r\nFullScreen=borderless\r\nWindowWidth=-1\r\n"
      "WindowHeight=100000\r\nVSync=sometimes\r\nSize=huge\r\n",
  };
  for (const char* section : sections) {
    SCOPED_TRACE(section);
    boxes_.Clear();
    boxes_.QueueAnswer(IDNO);
    ASSERT_EQ(Start(section), 0);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, kQuestion);
    EXPECT_EQ(boxes_.boxes()[0].caption, "Kelvara");
    EXPECT_EQ(boxes_.boxes()[0].style, 0x24u);
    HWND window = Window();
    ASSERT_NE(window, nullptr);
    RECT client = {}, outer = {};
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & (WS_OVERLAPPEDWINDOW | WS_POPUP),
              static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    SendMessageA(window, WM_SYSKEYDOWN, VK_RETURN, (1 << 29) | 0x1c0001);
    RECT after = {};
    GetWindowRect(window, &after);
    EXPECT_TRUE(EqualRect(&outer, &after));
    EXPECT_EQ(plugin_.Render(), 0);
    plugin_.Quit();
    EXPECT_EQ(boxes_.boxes().size(), 1u);
  }
}

TEST_F(DisplayStart, RememberedAnswersAskNothing) {
  // Windowed, at the size asked for.
  ASSERT_EQ(Start("[Display]\r\nStart=windowed\r\nWindowWidth=800\r\nWindowHeight=500\r\n"), 0);
  EXPECT_TRUE(boxes_.boxes().empty());
  HWND window = Window();
  ASSERT_NE(window, nullptr);
  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 500);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(plugin_.Render(), 0);
  plugin_.Quit();

  // Desktop full screen: the whole screen, display mode untouched; Alt+Enter
  // goes to the window of the size asked for.
  const auto mode = DisplayMode();
  ASSERT_EQ(Start("[Display]\r\nStart=fullscreen\r\nFullScreen=desktop\r\nWindowWidth=800\r\n"
                  "WindowHeight=500\r\nVSync=on\r\n"),
            0);
  EXPECT_TRUE(boxes_.boxes().empty());
  window = Window();
  ASSERT_NE(window, nullptr);
  RECT rect = {};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(DisplayMode(), mode);
  EXPECT_EQ(plugin_.Render(), 0);
  // Alt+Enter typed: the keys reach the window through the frame pump.
  INPUT keys[4] = {};
  const WORD order[4][2] = {{VK_MENU, 0}, {VK_RETURN, 0}, {VK_RETURN, 1}, {VK_MENU, 1}};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = order[i][0];
    keys[i].ki.dwFlags = order[i][1] ? KEYEVENTF_KEYUP : 0;
  }
  EXPECT_EQ(GetForegroundWindow(), window);
  ASSERT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
  EXPECT_EQ(plugin_.Render(), 0);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 500);
  EXPECT_EQ(plugin_.Render(), 0);
  plugin_.Quit();
  EXPECT_EQ(DisplayMode(), mode);
  EXPECT_TRUE(boxes_.boxes().empty());

  // Full screen by the mode switch, remembered: no question, but where the
  // mode is refused (the bare X screen) the fallback question still comes.
  boxes_.QueueAnswer(IDYES);
  ASSERT_EQ(Start("[Display]\r\nStart=fullscreen\r\n"), 0);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, kModeRefused);
  EXPECT_EQ(boxes_.boxes()[0].style, 0x34u);
  window = Window();
  ASSERT_NE(window, nullptr);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  plugin_.Quit();
}

}  // namespace
}  // namespace kelvara::testing
