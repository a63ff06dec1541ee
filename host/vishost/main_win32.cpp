// vishost: a stand-in for the media player, for running any visualisation
// plug-in without it. The main thread owns the host's window (the plug-in's
// parent) and serves its messages; a second thread is the visualisation
// thread that calls Init, Render and Quit.
#include <windows.h>

#include <cstdio>
#include <string>

#include "audio_clip.h"
#include "host_log.h"
#include "host_options.h"
#include "plugin_library_win32.h"
#include "vis_thread_win32.h"

namespace vishost {
namespace {

constexpr char kWindowClass[] = "VisHostWindow";

VisRun* g_run = nullptr;  // read by the window procedure

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The visualisation thread finishes its frame and calls Quit; the window
      // goes once that thread has ended (it owns the plug-in's windows).
      if (g_run != nullptr && InterlockedExchange(&g_run->stopRequested, 1) == 0) {
        g_run->log->Write(LogLine("stop-request").Text("reason", "the host window was closed"));
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      char text[512];
      GetWindowTextA(window, text, sizeof text);
      std::string line = std::string(text) + "\n\nClose this window to stop the visualisation.";
      DrawTextA(dc, line.c_str(), -1, &client, DT_CENTER | DT_WORDBREAK);
      EndPaint(window, &paint);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHostWindow(HINSTANCE instance, const std::string& title) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = HostWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassA(&windowClass) == 0) return nullptr;
  // Bottom right, out of the way of a plug-in window at the top left.
  int width = 420, height = 140;
  int x = GetSystemMetrics(SM_CXSCREEN) - width - 16;
  int y = GetSystemMetrics(SM_CYSCREEN) - height - 48;
  HWND window = CreateWindowExA(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, x > 0 ? x : 0,
                                y > 0 ? y : 0, width, height, nullptr, nullptr, instance, nullptr);
  if (window != nullptr) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
  }
  return window;
}

// Serves the host window until the visualisation thread ends. False when
// the time limit ran out first.
bool ServeUntilDone(HANDLE thread, int timeoutSeconds) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD wait = INFINITE;
    if (timeoutSeconds > 0) {
      DWORD elapsed = GetTickCount() - start;
      DWORD limit = static_cast<DWORD>(timeoutSeconds) * 1000;
      if (elapsed >= limit) return false;
      wait = limit - elapsed;
    }
    DWORD result = MsgWaitForMultipleObjects(1, &thread, FALSE, wait, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0) return true;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

std::string FullPath(const std::string& path) {
  if (path.empty()) return path;
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full) : path;
}

int Fail(HostLog* log, int status, const std::string& error) {
  std::fprintf(stderr, "vishost: %s\n", error.c_str());
  log->Write(LogLine("error").Text("message", error));
  log->Write(LogLine("exit").Int("status", status));
  return status;
}

int Main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::fputs(UsageText(), stdout);
    return kExitOk;
  }
  if (!ParseHostOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "vishost: %s\n%s", error.c_str(), UsageText());
    return kExitUsage;
  }
  // Plug-ins change the working directory (to find their data), so the
  // output paths are settled before any plug-in code runs.
  options.logPath = FullPath(options.logPath);
  options.capturePath = FullPath(options.capturePath);
  options.midCapturePath = FullPath(options.midCapturePath);
  HostLog log;
  if (!options.logPath.empty() && !log.Open(options.logPath)) {
    std::fprintf(stderr, "vishost: cannot write the log %s\n", options.logPath.c_str());
    return kExitHostFailure;
  }

  // The music is decoded before the plug-in starts, so a bad file stops the
  // run at once.
  AudioClip clip;
  bool haveClip = false;
  if (!options.audioPath.empty()) {
    if (!LoadAudioFile(options.audioPath, &clip, &error)) return Fail(&log, kExitUsage, error);
    haveClip = true;
    log.Write(LogLine("audio")
                  .Text("file", options.audioPath)
                  .Int("rate", clip.sampleRate)
                  .Int("frames", static_cast<int>(clip.Frames())));
  } else if (options.beatBpm > 0) {
    clip = MakeBeatClip(options.beatBpm);
    haveClip = true;
    log.Write(LogLine("audio").Int("beat-bpm", options.beatBpm).Int("rate", clip.sampleRate));
  }

  LoadedPlugin plugin;
  if (!LoadPlugin(options.pluginPath, &plugin, &error)) return Fail(&log, kExitLoadFailed, error);
  VisModule* module = plugin.module;
  std::string headerText = plugin.header->description ? plugin.header->description : "";
  std::string moduleText = module->description ? module->description : "";
  log.Write(LogLine("plugin").Text("path", plugin.fullPath));
  log.Write(
      LogLine("header").Hex("version", plugin.header->version).Text("description", headerText));
  log.Write(LogLine("module")
                .Text("description", moduleText)
                .Int("latencyMs", module->latencyMs)
                .Int("delayMs", module->delayMs)
                .Int("spectrumNch", module->spectrumChannels)
                .Int("waveformNch", module->waveformChannels));

  HINSTANCE instance = GetModuleHandleA(nullptr);
  HWND hostWindow = CreateHostWindow(instance, "vishost - " + moduleText);
  if (hostWindow == nullptr) {
    FreeLibrary(plugin.library);
    return Fail(&log, kExitHostFailure, "cannot create the host window");
  }
  // What the player fills in before Init. It plays 44.1 kHz stereo here.
  module->parentWindow = hostWindow;
  module->instance = plugin.library;
  module->sampleRate = haveClip ? clip.sampleRate : 44100;
  module->channelCount = 2;

  VisRun run;
  run.options = &options;
  run.log = &log;
  run.module = module;
  run.clip = haveClip ? &clip : nullptr;
  g_run = &run;
  HANDLE thread = CreateThread(nullptr, 0, VisThreadMain, &run, 0, nullptr);
  if (thread == nullptr) {
    DestroyWindow(hostWindow);
    FreeLibrary(plugin.library);
    return Fail(&log, kExitHostFailure, "cannot start the visualisation thread");
  }
  if (!ServeUntilDone(thread, options.timeoutSeconds)) {
    // A stuck plug-in: give the display mode back and leave without waiting
    // for a thread that does not return.
    ChangeDisplaySettingsA(nullptr, 0);
    char text[96];
    std::snprintf(text, sizeof text, "the plug-in did not finish within %d seconds",
                  options.timeoutSeconds);
    std::fflush(stdout);
    Fail(&log, kExitTimedOut, text);
    ExitProcess(kExitTimedOut);
  }
  CloseHandle(thread);
  g_run = nullptr;
  DestroyWindow(hostWindow);
  UnregisterClassA(kWindowClass, instance);
  FreeLibrary(plugin.library);

  if (!run.summary.empty() && log.enabled()) std::printf("%s\n", run.summary.c_str());
  if (run.exitStatus != kExitOk) return Fail(&log, run.exitStatus, run.error);
  log.Write(LogLine("exit").Int("status", kExitOk));
  return kExitOk;
}

}  // namespace
}  // namespace vishost

int main(int argc, char** argv) {
  return vishost::Main(argc, argv);
}
