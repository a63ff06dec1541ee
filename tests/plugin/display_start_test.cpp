// Runs of the real DLL with a [Display] section in settings.ini: each start
// choice asks or does not ask as set; absent, at its defaults or with only
// refused values the start is the classic one.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <tuple>

#include "support/plugin_host.h"
#include "support/test_support.h"

namespace kelvara::testing {
namespace {

std::tuple<DWORD, DWORD, DWORD> CurrentMode() {
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel};
}

void TypeAltEnter(HWND window) {
  EXPECT_EQ(GetForegroundWindow(), window);
  INPUT keys[4] = {};
  const WORD order[4][2] = {{VK_MENU, 0}, {VK_RETURN, 0}, {VK_RETURN, 1}, {VK_MENU, 1}};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = order[i][0];
    keys[i].ki.dwFlags = order[i][1] ? KEYEVENTF_KEYUP : 0;
  }
  EXPECT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
}

class DisplayStart : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof(startDirectory_), startDirectory_);
    pluginPath_ = folder_.path() + "\\zar_ovededa.dll";
    ASSERT_TRUE(CopyFileA(BuiltPluginPath().c_str(), pluginPath_.c_str(), FALSE));
    for (char n : {'1', '2', '3', '4'})
      folder_.Write(std::string("Kelvara\\animations\\c") + n + "\\c" + n + "1.bmp",
                    SolidBitmap(8, 8, 255, 255, 255));
  }
  void TearDown() override {
    plugin_.Unload();
    SetCurrentDirectoryA(startDirectory_);
  }

  // Runs Init, a frame (after typing Alt+Enter when asked) and Quit with
  // `display` in settings.ini: the start of each box's text, then the render
  // window's client size.
  std::string Run(const std::string& display, bool altEnter = false) {
    folder_.Write("Kelvara\\settings.ini",
                  "[Animations]\r\nanim1=c1\r\nanim2=c2\r\nanim3=c3\r\nanim4=c4\r\n" + display);
    boxes_.Clear();
    if (!plugin_.Load(pluginPath_) || plugin_.Init() != 0) return "start failed";
    HWND window = RenderWindows().at(0);
    EXPECT_EQ(plugin_.Render(), 0);
    if (altEnter) TypeAltEnter(window);
    EXPECT_EQ(plugin_.Render(), 0);  // its pump serves the keys
    RECT client = {};
    GetClientRect(window, &client);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    plugin_.Quit();
    std::string seen;
    for (const SeenBox& box : boxes_.boxes()) seen += box.text.substr(0, 12) + " | ";
    return seen + (style & WS_POPUP ? "popup " : "") + std::to_string(client.right) + "x" +
           std::to_string(client.bottom);
  }

  TempFolder folder_;
  BoxAnswerer boxes_;
  LoadedPlugin plugin_;
  char startDirectory_[MAX_PATH] = {};
  std::string pluginPath_;
};

TEST_F(DisplayStart, ClassicWithoutASayAndEachRememberedAnswer) {
  const std::string screen = std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                             std::to_string(GetSystemMetrics(SM_CYSCREEN));
  const auto mode = CurrentMode();
  const struct {
    const char* display;
    int answer;
    std::string expected;
  } cases[] = {
      {"", IDNO, "Run fullscre | 640x480"},
      {"[Display]\r\nStart=ask\r\nFullScreen=switch\r\nPicture=fit\r\nWindowWidth=640\r\n"
       "WindowHeight=480\r\nVSync=off\r\n",
       IDNO, "Run fullscre | 640x480"},
      {"[Display]\r\nStart=always\r\nFullScreen=borderless\r\nWindowWidth=-1\r\n"
       "WindowHeight=100000\r\nVSync=sometimes\r\nSize=huge\r\n",
       IDNO, "Run fullscre | 640x480"},
      {"[Display]\r\nStart=windowed\r\nWindowWidth=800\r\nWindowHeight=500\r\n", 0, "800x500"},
      {"[Display]\r\nStart=fullscreen\r\nFullScreen=desktop\r\nVSync=on\r\n", 0, "popup " + screen},
      // The bare X screen refuses the mode switch: its own question remains.
      {"[Display]\r\nStart=fullscreen\r\n", IDYES, "The Requeste | 640x480"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    if (c.answer) boxes_.QueueAnswer(c.answer);
    EXPECT_EQ(Run(c.display), c.expected);
    EXPECT_EQ(CurrentMode(), mode);
  }
}

TEST_F(DisplayStart, TypedAltEnterLeavesDesktopFullScreenForTheWindowSizeAsked) {
  EXPECT_EQ(Run("[Display]\r\nStart=fullscreen\r\nFullScreen=desktop\r\nWindowWidth=800\r\n"
                "WindowHeight=500\r\n",
                true),
            "800x500");
  // Without desktop full screen the keys change nothing.
  boxes_.QueueAnswer(IDNO);
  EXPECT_EQ(Run("", true), "Run fullscre | 640x480");
}

}  // namespace
}  // namespace kelvara::testing
