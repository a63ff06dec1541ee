// kelvara-check play against the real DLL: the same data folder, the same
// clock (the plug-in's own millisecond clock import pointed at a clock the
// test steps by 25 ms, which also seeds its random numbers) and the same
// number of frames; the software picture must match what the DLL drew with
// GL, pixel for pixel within a small tolerance.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "picture_files.h"
#include "support/plugin_host.h"
#include "software_player.h"
#include "support/test_support.h"

namespace kelvara::testing {
namespace {

DWORD g_pluginClock = 0;
DWORD WINAPI PluginClock() {
  return g_pluginClock;
}

// Points the import `function` of `dll` in `module`'s import table at
// `replacement`: the DLL's own calls then reach the test.
bool RedirectImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name; ++import) {
    if (lstrcmpiA(reinterpret_cast<char*>(base + import->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<char*>(byName->Name), function) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
      return true;
    }
  }
  return false;
}

// A 64 x 64 frame: two gradients and a coarse checker whose colours move
// with the frame number, so every layer, frame and filter step shows.
std::string PatternFrame(int animation, int frame) {
  pictures::Picture picture(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = picture.At(x, y);
      const bool check = ((x / 8) + (y / 8) + frame) % 2 == 0;
      p[0] = static_cast<uint8_t>((x * 4 + frame * 37 + animation * 60) % 256);
      p[1] = static_cast<uint8_t>((y * 4 + frame * 23) % 256);
      p[2] = static_cast<uint8_t>(check ? 230 - animation * 40 : 20 + animation * 30);
    }
  const std::vector<uint8_t> bytes = pictures::EncodeBmp24(picture);
  return std::string(bytes.begin(), bytes.end());
}

class PlayMatchesPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    startDirectory_.resize(MAX_PATH);
    startDirectory_.resize(GetCurrentDirectoryA(MAX_PATH, startDirectory_.data()));
    // Four animations at speeds that step often, one with pauses and
    // ping-pong, one that picks frames at random.
    const char* inis[4] = {
        "[FPS]\r\nLow=10\r\nNormal=20\r\nHigh=40\r\nChangeMinTime=0.3\r\nChangeMaxTime=0.6\r\n",
        "[FPS]\r\nNormal=12\r\n[Animate]\r\nLoopChance=0\r\nReverseChance=100\r\n"
        "PauseMinTime=0.1\r\nPauseMaxTime=0.3\r\nPauseChance=50\r\n",
        "[FPS]\r\nNormal=30\r\n[Animate]\r\nForwardChance=0\r\nBackwardChance=0\r\n",
        "[FPS]\r\nNormal=16\r\n"};
    std::string settings = "[Animations]\r\n";
    for (int n = 1; n <= 4; ++n) {
      const std::string name = "pat" + std::to_string(n);
      settings += "anim" + std::to_string(n) + "=" + name + "\r\n";
      for (int frame = 1; frame <= 6; ++frame)
        folder_.Write("Kelvara\\animations\\" + name + "\\" + name + std::to_string(frame) + ".bmp",
                      PatternFrame(n, frame));
      folder_.Write("Kelvara\\animations\\" + name + "\\" + name + ".ini", inis[n - 1]);
    }
    folder_.Write("Kelvara\\settings.ini", settings);
    pluginPath_ = folder_.path() + "\\zar_ovededa.dll";
    ASSERT_TRUE(CopyFileA(BuiltPluginPath().c_str(), pluginPath_.c_str(), FALSE));
  }
  void TearDown() override {
    if (plugin_.module()) plugin_.Quit();
    plugin_.Unload();
    SetCurrentDirectoryA(startDirectory_.c_str());
  }

  TempFolder folder_;
  BoxAnswerer boxes_;
  LoadedPlugin plugin_;
  std::string pluginPath_;
  std::string startDirectory_;
};

TEST_F(PlayMatchesPlugin, OneComposedFrameMatchesWhatTheDllDraws) {
  constexpr uint32_t kSeed = 4321;
  constexpr int kFrames = 60;  // 1.5 s: speed, direction and main-layer changes, pauses

  ASSERT_TRUE(plugin_.Load(pluginPath_));
  ASSERT_TRUE(RedirectImport(plugin_.library(), "winmm.dll", "timeGetTime",
                             reinterpret_cast<void*>(&PluginClock)));
  g_pluginClock = kSeed;
  boxes_.QueueAnswer(IDNO);  // windowed
  ASSERT_EQ(plugin_.Init(), 0);
  for (int i = 0; i < kFrames; ++i) {
    g_pluginClock = kSeed + check::kPlayFrameMs * i;
    ASSERT_EQ(plugin_.Render(), 0);
  }
  std::vector<uint8_t> drawn(3 * check::kPlayWidth * check::kPlayHeight);
  // Whatever the DLL's own calls left in the error flags is not ours.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, check::kPlayWidth, check::kPlayHeight, GL_RGB, GL_UNSIGNED_BYTE, drawn.data());
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ASSERT_EQ(boxes_.boxes().size(), 1u);  // only the question

  check::SoftwarePlayer player;
  std::string error;
  ASSERT_TRUE(player.Load(folder_.path() + "\\Kelvara", kSeed, &error)) << error;
  for (int i = 0; i < kFrames; ++i) player.Step();
  EXPECT_EQ(player.clock(), g_pluginClock);
  const pictures::Picture played = player.Picture();

  // glReadPixels starts at the bottom row; the picture at the top.
  long total = 0;
  int worst = 0, distant = 0;
  for (int y = 0; y < check::kPlayHeight; ++y)
    for (int x = 0; x < check::kPlayWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        const int gl = drawn[3 * ((check::kPlayHeight - 1 - y) * check::kPlayWidth + x) + c];
        const int difference = std::abs(gl - played.At(x, y)[c]);
        total += difference;
        worst = std::max(worst, difference);
        if (difference > 8) ++distant;
      }
  const double mean = static_cast<double>(total) / drawn.size();
  std::printf("play vs DLL after %d frames: mean difference %.2f, largest %d, %d values over 8\n",
              kFrames, mean, worst, distant);
  if (mean > 1.0 || distant > static_cast<int>(drawn.size() / 200)) {
    pictures::Picture dll(check::kPlayWidth, check::kPlayHeight);
    for (int y = 0; y < check::kPlayHeight; ++y)
      std::copy_n(&drawn[3 * (check::kPlayHeight - 1 - y) * check::kPlayWidth],
                  3 * check::kPlayWidth, dll.At(0, y));
    pictures::WritePng("play_vs_dll_dll.png", dll, &error);
    pictures::WritePng("play_vs_dll_play.png", played, &error);
  }
  EXPECT_LE(mean, 1.0);
  // Edges of the checker may fall a texel apart after rounding.
  EXPECT_LE(distant, static_cast<int>(drawn.size() / 200));
}

}  // namespace
}  // namespace kelvara::testing
