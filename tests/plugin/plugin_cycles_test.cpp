// Many starts of the real DLL in one process, each on a thread of its own, as
// a player starts and stops its visualisation thread: Init, three frames,
// Quit, and the thread ends. What a start keeps and never gives back shows
// as a steady climb of the process's memory with the count of starts.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/plugin_host.h"
#include "support/process_memory.h"
#include "support/test_support.h"

namespace kelvara::testing {
namespace {

// The system hands out the lowest free slot.
DWORD FirstFreeTlsSlot() {
  const DWORD slot = TlsAlloc();
  if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
  return slot;
}

// What one cycle does on its new thread.
enum class CycleKind {
  kStart,         // Init, three frames, Quit, the library loaded throughout
  kLoadAndStart,  // the same between loading and freeing the library
  kLoadTheProbe,  // loading and freeing the runtime probe, nothing else
};

struct Cycle {
  LoadedPlugin* plugin;
  CycleKind kind;
  const std::string* pluginPath;
  bool loaded = true;
  int initResult = -1;
  size_t boxes = 0;
  size_t windowsLeft = 0;
};

// One start on the calling thread, as the player's visualisation thread
// runs it.
DWORD WINAPI RunCycle(void* context) {
  auto* cycle = static_cast<Cycle*>(context);
  if (cycle->kind == CycleKind::kLoadTheProbe) {
    HMODULE probe = LoadLibraryA(KELVARA_RUNTIME_PROBE_DLL);
    cycle->loaded = probe && GetProcAddress(probe, "ProbeThrows");
    if (probe) FreeLibrary(probe);
    cycle->initResult = 0;
    cycle->boxes = 1;
    return 0;
  }
  BoxAnswerer answerer;
  answerer.QueueAnswer(IDNO);
  const bool loadHere = cycle->kind == CycleKind::kLoadAndStart;
  if (loadHere && !(cycle->loaded = cycle->plugin->Load(*cycle->pluginPath))) return 0;
  cycle->initResult = cycle->plugin->Init();
  for (int frame = 0; frame < 3; ++frame) cycle->plugin->Render();
  cycle->plugin->Quit();
  if (loadHere) cycle->plugin->Unload();
  cycle->boxes = answerer.boxes().size();
  cycle->windowsLeft = static_cast<size_t>(ThreadWindowCount());
  return 0;
}

class PluginCycles : public ::testing::Test {
 protected:
  void SetUp() override {
    char directory[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(directory), directory);
    startDirectory_ = directory;
    pluginPath_ = folder_.path() + "\\zar_ovededa.dll";
    ASSERT_TRUE(CopyFileA(BuiltPluginPath().c_str(), pluginPath_.c_str(), FALSE)) << GetLastError();
    // Four animations of three 64 x 48 frames each.
    std::string settings = "[Animations]\r\n";
    for (int n = 1; n <= 4; ++n) {
      const std::string name = "clip" + std::to_string(n);
      settings += "anim" + std::to_string(n) + "=" + name + "\r\n";
      for (int frame = 1; frame <= 3; ++frame) {
        folder_.Write("Kelvara\\animations\\" + name + "\\" + name + std::to_string(frame) + ".bmp",
                      SolidBitmap(64, 48, static_cast<uint8_t>(60 * n), 200, 40));
      }
      folder_.Write("Kelvara\\animations\\" + name + "\\" + name + ".ini",
                    "[FPS]\r\nNormal=30\r\n");
    }
    folder_.Write("Kelvara\\settings.ini", settings);
  }

  void TearDown() override {
    plugin_.Unload();
    // The temporary folder cannot go while it is the working directory.
    SetCurrentDirectoryA(startDirectory_.c_str());
  }

  // Runs `count` cycles, each on a new thread, and samples the memory after
  // each; false (with a failure) when a cycle did not run as it should.
  bool RunCycles(int count, CycleKind kind, std::vector<MemorySample>* samples) {
    for (int n = 1; n <= count; ++n) {
      Cycle cycle{&plugin_, kind, &pluginPath_};
      HANDLE thread = CreateThread(nullptr, 0, &RunCycle, &cycle, 0, nullptr);
      if (!thread) {
        ADD_FAILURE() << "CreateThread failed, error " << GetLastError();
        return false;
      }
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      if (!cycle.loaded || cycle.initResult != 0 || cycle.boxes != 1 || cycle.windowsLeft != 0) {
        ADD_FAILURE() << "cycle " << n << ": Init " << cycle.initResult << ", " << cycle.boxes
                      << " boxes, " << cycle.windowsLeft << " windows left";
        return false;
      }
      samples->push_back(SampleMemory());
    }
    return true;
  }

  // Runs kCycles cycles and returns the least-squares slopes over cycles 10
  // to 90 (the first ones warm up caches of the driver and the system), in
  // bytes per cycle, after printing the figures.
  MemorySample CycleSlopes(CycleKind kind) {
    std::vector<MemorySample> samples;
    if (!RunCycles(kCycles, kind, &samples)) return {};
    std::vector<double> privateBytes, committed, heapBusy;
    for (const MemorySample& sample : samples) {
      privateBytes.push_back(sample.privateBytes);
      committed.push_back(sample.committedBytes);
      heapBusy.push_back(sample.heapBusyBytes);
    }
    // The warm-up cycles one by one, then every tenth.
    for (size_t i = 0; i < samples.size(); ++i) {
      if (i >= kFirst && (i + 1) % 10 != 0) continue;
      std::printf("cycle %2zu: private %.1f KiB, committed %.1f KiB, heap in use %.2f KiB\n", i + 1,
                  privateBytes[i] / 1024, committed[i] / 1024, heapBusy[i] / 1024);
    }
    MemorySample slopes;
    slopes.privateBytes = Slope(privateBytes, kFirst - 1, kCycles - 1);
    slopes.committedBytes = Slope(committed, kFirst - 1, kCycles - 1);
    slopes.heapBusyBytes = Slope(heapBusy, kFirst - 1, kCycles - 1);
    std::printf(
        "slope over cycles %d-%d, bytes per cycle: private %.0f, committed %.0f, "
        "heap in use %.1f\n",
        kFirst, kCycles, slopes.privateBytes, slopes.committedBytes, slopes.heapBusyBytes);
    return slopes;
  }

  static constexpr int kCycles = 90;
  static constexpr int kFirst = 10;

  TempFolder folder_;
  LoadedPlugin plugin_;
  std::string startDirectory_;
  std::string pluginPath_;
};

// Two streamed sets one after the other in one host process, as a player
// starts the visualisation again after its data folder changed: the second
// start streams its own frames into a new GL context, and both end cleanly
// (no box but the question, no window left behind).
TEST_F(PluginCycles, TwoStreamedSetsOneAfterAnotherStartAndStopCleanly) {
  ASSERT_TRUE(plugin_.Load(pluginPath_));
  std::string list = "[Animations]\r\n";
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "big" + std::to_string(n);
    list += "anim" + std::to_string(n) + "=" + name + "\r\n";
    for (int frame = 1; frame <= 20; ++frame)
      folder_.Write("Kelvara\\animations\\" + name + "\\" + name + std::to_string(frame) + ".bmp",
                    SolidBitmap(256, 256, static_cast<uint8_t>(10 * frame), 90, 200));
  }
  std::vector<MemorySample> samples;
  folder_.Write("Kelvara\\settings.ini",
                "[Animations]\r\nanim1=clip1\r\nanim2=clip2\r\nanim3="
                "clip3\r\nanim4=clip4\r\n[Memory]\r\nMode=stream\r\n");
  ASSERT_TRUE(RunCycles(1, CycleKind::kStart, &samples));
  // 80 frames of 341 KiB in a budget of 1 MiB.
  folder_.Write("Kelvara\\settings.ini", list + "[Memory]\r\nBudget=1\r\n");
  ASSERT_TRUE(RunCycles(1, CycleKind::kStart, &samples));
}

// Private memory moves in steps of a few MiB as the allocators of Wine and
// the GL driver grow and shrink (a saw-tooth of one to four MiB here): only
// the trend over eighty cycles tells a leak. The heap figure is exact, so its
// bound is tight: it holds what one start may leave behind for good.
TEST_F(PluginCycles, StartsOnNewThreadsWithTheLibraryLoadedOnceDoNotClimb) {
  ASSERT_TRUE(plugin_.Load(pluginPath_));
  const MemorySample slopes = CycleSlopes(CycleKind::kStart);
  ASSERT_FALSE(HasFailure());
  EXPECT_LT(slopes.privateBytes, 16 * 1024.0);
  EXPECT_LT(slopes.committedBytes, 16 * 1024.0);
  // Wine itself keeps about 30 bytes per thread that has ended.
  EXPECT_LT(slopes.heapBusyBytes, 128.0);
}

// As a player does: the library is loaded when the visualisation starts and
// freed when it stops. The C++ runtime's exception reserve (19 KiB) and its
// emulated thread-local storage used to stay behind at every unload.
TEST_F(PluginCycles, LoadsAndStartsOnNewThreadsDoNotClimb) {
  const DWORD firstFreeSlot = FirstFreeTlsSlot();
  const MemorySample floor = CycleSlopes(CycleKind::kLoadTheProbe);
  const DWORD afterProbe = FirstFreeTlsSlot();
  const MemorySample slopes = CycleSlopes(CycleKind::kLoadAndStart);
  ASSERT_FALSE(HasFailure());
  // The threads library keeps a TLS slot per load (see the test below); the
  // plug-in's own slot goes back with it.
  EXPECT_EQ(FirstFreeTlsSlot() - afterProbe, afterProbe - firstFreeSlot);
  EXPECT_LT(slopes.privateBytes, 16 * 1024.0);
  EXPECT_LT(slopes.committedBytes, 16 * 1024.0);
  // What remains belongs to the threads library linked in with the C++
  // runtime: at its first lock in each load it allocates two lazily made
  // mutexes and its record of the calling thread (about 360 bytes), and has
  // no way to free them on unload. The probe, a C++ library with nothing of
  // ours in it, keeps the same; the plug-in may keep no more than that and
  // what Wine keeps for a thread that has drawn with GL.
  EXPECT_LT(slopes.heapBusyBytes, floor.heapBusyBytes + 128.0);
  EXPECT_LT(slopes.heapBusyBytes, 1024.0);
}

// Each load takes a TLS slot that the threads library linked in never gives
// back, and with none left that library aborts the process on the next load:
// about 1085 loads, as many starts of the visualisation in one session. Once
// the free slots are down to the 64 every process is guaranteed, the
// library stays loaded instead, and loading it again takes none.
TEST_F(PluginCycles, WhenTlsSlotsRunLowTheLibraryStaysLoadedAndLoadsTakeNoMore) {
  std::vector<DWORD> taken;
  for (;;) {
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) break;
    if (slot >= 1024) {
      TlsFree(slot);
      break;
    }
    taken.push_back(slot);
  }
  std::vector<MemorySample> samples;
  RunCycles(2, CycleKind::kLoadAndStart, &samples);
  const DWORD settled = FirstFreeTlsSlot();
  const bool stillLoaded = GetModuleHandleA(pluginPath_.c_str()) != nullptr;
  RunCycles(20, CycleKind::kLoadAndStart, &samples);
  const DWORD after = FirstFreeTlsSlot();
  for (DWORD slot : taken) TlsFree(slot);
  EXPECT_TRUE(stillLoaded);
  EXPECT_NE(settled, static_cast<DWORD>(TLS_OUT_OF_INDEXES));
  EXPECT_EQ(after, settled);
  EXPECT_EQ(samples.size(), 22u) << "every start ran";
}

}  // namespace
}  // namespace kelvara::testing
