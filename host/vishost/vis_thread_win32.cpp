#include "vis_thread_win32.h"

#include <mmsystem.h>
#include <psapi.h>

#include <cstdio>
#include <vector>

#include "audio_clip.h"
#include "audio_feed.h"
#include "audio_out_win32.h"
#include "box_answers.h"
#include "box_hook_win32.h"
#include "synthetic_signal.h"
#include "timing_stats.h"
#include "window_capture_win32.h"

namespace vishost {

namespace {

class Stopwatch {
 public:
  Stopwatch() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  double Ms() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (now.QuadPart - start_.QuadPart) * 1000.0 / frequency_.QuadPart;
  }

 private:
  LARGE_INTEGER frequency_, start_;
};

void LogDisplay(HostLog* log, const char* phase) {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return;
  log->Write(LogLine("display")
                 .Word("phase", phase)
                 .Int("width", mode.dmPelsWidth)
                 .Int("height", mode.dmPelsHeight)
                 .Int("bits", mode.dmBitsPerPel));
}

// Whether a GL context is still current on this thread. opengl32 is asked
// only if the plug-in loaded it; the host itself does not link it.
int GlContextCurrent() {
  HMODULE gl = GetModuleHandleA("opengl32.dll");
  if (gl == nullptr) return 0;
  using GetCurrent = HGLRC(WINAPI*)();
  auto getCurrent = reinterpret_cast<GetCurrent>(
      reinterpret_cast<void*>(GetProcAddress(gl, "wglGetCurrentContext")));
  return getCurrent != nullptr && getCurrent() != nullptr ? 1 : 0;
}

// The process's private bytes and working set now, and the system's peaks
// of both. Wine leaves PrivateUsage at 0 and fills in the page-file figure,
// which on Windows is the same count.
struct ProcessMemory {
  uint64_t privateBytes = 0, workingSet = 0, peakPrivate = 0, peakWorkingSet = 0;
};
ProcessMemory CurrentProcessMemory() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  ProcessMemory memory;
  if (!GetProcessMemoryInfo(GetCurrentProcess(),
                            reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
    return memory;
  memory.privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
  memory.workingSet = counters.WorkingSetSize;
  memory.peakPrivate = counters.PeakPagefileUsage;
  memory.peakWorkingSet = counters.PeakWorkingSetSize;
  return memory;
}

void SampleMemory(VisRun* run) {
  if (!run->options->traceMemory) return;
  const ProcessMemory now = CurrentProcessMemory();
  run->memory.Sample(now.privateBytes, now.workingSet);
}

long long KiB(uint64_t bytes) {
  return static_cast<long long>((bytes + 1023) / 1024);
}

// Saves the plug-in's window (made by `windowThread`) to `path`.
void Capture(VisRun* run, const std::string& path, DWORD windowThread) {
  HWND window = FindPluginWindow(windowThread);
  std::string error;
  BgrImage image;
  if (window == nullptr) {
    error = "the plug-in shows no window to capture";
  } else if (CaptureClientArea(window, &image, &error) &&
             !WriteFileBytes(path, EncodeBmp24(image))) {
    error = "cannot write " + path;
  }
  if (!error.empty()) {
    run->log->Write(LogLine("capture").Text("error", error));
    if (run->exitStatus == kExitOk) {
      run->exitStatus = kExitHostFailure;
      run->error = "capture failed: " + error;
    }
    return;
  }
  run->log->Write(
      LogLine("capture").Text("file", path).Int("width", image.width).Int("height", image.height));
}

// The colour at the centre of the plug-in's window, as 0xRRGGBB, or -1.
long CentrePixel(DWORD windowThread) {
  HWND window = FindPluginWindow(windowThread);
  if (window == nullptr) return -1;
  RECT client;
  GetClientRect(window, &client);
  POINT centre = {client.right / 2, client.bottom / 2};
  ClientToScreen(window, &centre);
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, centre.x, centre.y);
  ReleaseDC(nullptr, screen);
  if (colour == CLR_INVALID) return -1;
  return static_cast<long>((GetRValue(colour) << 16) | (GetGValue(colour) << 8) |
                           GetBValue(colour));
}

// The run of Render calls, carried from thread to thread when they come
// from more than one.
struct RenderPace {
  std::vector<double> times;
  int frame = 0;
  int delay = 25;
  int latency = 0;
  double next = 0;
  Stopwatch clock;
  Stopwatch audioClock;
  AudioFeed feed;
  DWORD windowThread = 0;        // the Init thread, which made the plug-in's windows
  const char* reason = nullptr;  // why the run ended; null while it goes on
};

// One Render call with the music of the moment; false when the run is over.
bool RenderOnce(VisRun* run, RenderPace* pace) {
  VisModule* module = run->module;
  const HostOptions& options = *run->options;
  if (options.frames >= 0 && pace->frame >= options.frames) {
    pace->reason = "frames";
    return false;
  }
  if (run->stopRequested) {
    pace->reason = "stop requested";
    return false;
  }
  const int frame = pace->frame++;
  const double audioMs = pace->audioClock.Ms() + pace->latency;
  if (run->clip != nullptr)
    pace->feed.Fill(*run->clip, audioMs, module->spectrumData, module->waveformData);
  else
    FillSyntheticSignal(static_cast<uint32_t>(pace->clock.Ms()), module->spectrumData,
                        module->waveformData);
  Stopwatch call;
  int result = module->render(module);
  pace->times.push_back(call.Ms());
  SampleMemory(run);
  if (options.tracePixels)
    run->log->Write(LogLine("pixel")
                        .Int("frame", frame)
                        .Millis("audio-ms", audioMs)
                        .Hex("rgb", static_cast<uint32_t>(CentrePixel(pace->windowThread))));
  if (frame == 0) LogDisplay(run->log, "running");
  // The user's input goes through the window's queue, wherever that is
  // served: by the plug-in's own pump or by the Init thread's.
  if (frame + 1 == options.escapeAfter || frame + 1 == options.closeAfter) {
    HWND window = FindPluginWindow(pace->windowThread);
    const bool escape = frame + 1 == options.escapeAfter;
    run->log->Write(LogLine("user-input").Word("input", escape ? "escape" : "close-box"));
    if (escape)
      PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    else
      PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  if (!options.midCapturePath.empty() && options.frames > 0 && frame + 1 == options.frames / 2)
    Capture(run, options.midCapturePath, pace->windowThread);
  if (result != 0) {
    char text[128];
    std::snprintf(text, sizeof text, "plug-in Render returned %d at call %d; stopping", result,
                  frame + 1);
    run->error = text;
    run->exitStatus = kExitRenderStopped;
    run->log->Write(LogLine("render-stop").Int("result", result).Int("call", frame + 1));
    pace->reason = "render returned non-zero";
    return false;
  }
  return true;
}

// Render calls on the calling thread: a burst, if asked for, then one every
// delay until the run is over (false) or the clock passes `untilMs` (true).
bool RenderCalls(VisRun* run, RenderPace* pace, double untilMs) {
  for (int i = 0; i < run->options->burst; ++i) {
    if (!RenderOnce(run, pace)) return false;
  }
  pace->next = pace->clock.Ms();
  for (;;) {
    if (pace->clock.Ms() >= untilMs) return true;
    if (!RenderOnce(run, pace)) return false;
    // Keep to the pace without piling up calls after a slow one.
    pace->next += pace->delay;
    double now = pace->clock.Ms();
    if (now > pace->next + pace->delay) pace->next = now;
    if (pace->next > now) Sleep(static_cast<DWORD>(pace->next - now));
  }
}

struct TrackThreadArgs {
  VisRun* run;
  RenderPace* pace;
  double untilMs;
  bool goesOn;
};

DWORD WINAPI TrackThreadMain(void* param) {
  auto* args = static_cast<TrackThreadArgs*>(param);
  args->goesOn = RenderCalls(args->run, args->pace, args->untilMs);
  return 0;
}

// Serves the calling thread's messages (the plug-in's windows are there)
// until `thread` ends, or for `ms` when there is no thread.
void ServeMessages(HANDLE thread, DWORD ms) {
  Stopwatch watch;
  for (;;) {
    DWORD wait = INFINITE;
    if (thread == nullptr) {
      const double left = ms - watch.Ms();
      if (left <= 0) return;
      wait = static_cast<DWORD>(left) + 1;
    }
    DWORD result = MsgWaitForMultipleObjects(thread ? 1 : 0, thread ? &thread : nullptr, FALSE,
                                             wait, QS_ALLINPUT);
    if (thread != nullptr && result == WAIT_OBJECT_0) return;
    MSG message;
    // The quit message the plug-in posts for Escape and its close box is
    // noticed by the hooks, which ask the run to stop.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

// Render from threads other than the Init thread, which serves its
// messages meanwhile: one thread for the whole run, or a new one per track
// with half a second between tracks.
void RenderElsewhere(VisRun* run, RenderPace* pace) {
  const bool perTrack = run->options->renderThread == RenderThread::kPerTrack;
  for (int track = 1;; ++track) {
    TrackThreadArgs args = {run, pace, 1e300, false};
    if (perTrack) args.untilMs = pace->clock.Ms() + run->options->trackSeconds * 1000.0;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, TrackThreadMain, &args, 0, &id);
    if (thread == nullptr) {
      run->error = "cannot start a render thread";
      run->exitStatus = kExitHostFailure;
      pace->reason = "no render thread";
      return;
    }
    ServeMessages(thread, 0);
    CloseHandle(thread);
    run->log->Write(LogLine("render-thread")
                        .Word("mode", RenderThreadName(run->options->renderThread))
                        .Int("track", track)
                        .Int("thread", id)
                        .Int("renders", pace->frame));
    if (!args.goesOn) return;
    ServeMessages(nullptr, 500);
  }
}

// Render every delay until a stop condition, on the thread the options
// ask for. Returns the call times.
std::vector<double> RenderLoop(VisRun* run) {
  VisModule* module = run->module;
  const HostOptions& options = *run->options;
  RenderPace pace;
  pace.windowThread = GetCurrentThreadId();
  int delay = options.renderEveryMs > 0 ? options.renderEveryMs : module->delayMs;
  if (delay < 1 || delay > 1000) {
    run->log->Write(LogLine("delay").Int("requested", delay).Int("used", delay < 1 ? 1 : 1000));
    delay = delay < 1 ? 1 : 1000;
  }
  pace.delay = delay;
  pace.times.reserve(options.frames > 0 ? options.frames : 4096);
  // The music: played from now on, and shown to the plug-in for the moment
  // it will be heard once the frame is drawn (latencyMs from now).
  AudioOut out;
  if (run->clip != nullptr && !options.mute) {
    std::string why;
    if (out.Start(*run->clip, &why))
      run->log->Write(LogLine("audio-out").Word("state", "playing"));
    else
      run->log->Write(LogLine("audio-out").Word("state", "silent").Text("reason", why));
  }
  pace.audioClock = Stopwatch();
  pace.latency = module->latencyMs > 0 && module->latencyMs < 10000 ? module->latencyMs : 0;
  if (options.renderThread == RenderThread::kSame)
    RenderCalls(run, &pace, 1e300);
  else
    RenderElsewhere(run, &pace);
  run->log->Write(LogLine("stop")
                      .Text("reason", pace.reason ? pace.reason : "?")
                      .Int("renders", pace.times.size()));
  return pace.times;
}

// Whether the host's relative file name opens for reading.
int Resolves(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

std::string WorkingDirectory() {
  char path[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof path, path);
  return path;
}

LRESULT CALLBACK ParentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The parent a host gives the plug-in when its own main window, on the
// thread that calls Init, is that parent.
HWND CreateParentWindow() {
  static const char kClass[] = "VisHostPlayerWindow";
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ParentWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClass;
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, kClass, "vishost player window", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void RunVisualisation(VisRun* run) {
  VisModule* module = run->module;
  HostLog* log = run->log;
  const HostOptions& options = *run->options;
  LogDisplay(log, "before");

  HWND ownParent = nullptr;
  if (options.destroyParentFirst) {
    ownParent = CreateParentWindow();
    if (ownParent == nullptr) {
      run->error = "cannot create the parent window for the plug-in";
      run->exitStatus = kExitHostFailure;
      return;
    }
    module->parentWindow = ownParent;
  }
  if (options.configFirst && module->config != nullptr) {
    Stopwatch watch;
    module->config(module);
    log->Write(LogLine("config").Millis("ms", watch.Ms()));
  }
  const std::string directory = WorkingDirectory();
  const int resolvedBefore = options.relativeFile.empty() ? 0 : Resolves(options.relativeFile);
  const int sampleRate = module->sampleRate;
  const int channelCount = module->channelCount;
  if (options.noFormatAtInit) {
    module->sampleRate = 0;
    module->channelCount = 0;
  }
  log->Write(LogLine("format-at-init")
                 .Int("rate", module->sampleRate)
                 .Int("channels", module->channelCount));

  if (options.traceMemory) run->memory.beforeInit = CurrentProcessMemory().privateBytes;
  Stopwatch initWatch;
  int initResult = module->init(module);
  double initMs = initWatch.Ms();
  if (options.traceMemory) {
    run->memory.afterInit = CurrentProcessMemory().privateBytes;
    SampleMemory(run);
  }
  log->Write(LogLine("init").Int("result", initResult).Millis("ms", initMs));
  module->sampleRate = sampleRate;
  module->channelCount = channelCount;
  log->Write(LogLine("directory")
                 .Int("kept", WorkingDirectory() == directory ? 1 : 0)
                 .Text("after-init", WorkingDirectory()));
  if (!options.relativeFile.empty()) {
    log->Write(LogLine("relative-file")
                   .Text("name", options.relativeFile)
                   .Int("before-init", resolvedBefore)
                   .Int("after-init", Resolves(options.relativeFile)));
  }

  std::vector<double> times;
  if (initResult != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "plug-in Init failed (returned %d)", initResult);
    run->error = text;
    run->exitStatus = kExitInitFailed;
  } else {
    LogDisplay(log, "started");
    times = RenderLoop(run);
    if (!options.capturePath.empty()) {
      // Let the last presented frame reach the screen before reading it.
      Sleep(module->delayMs > 0 && module->delayMs < 1000 ? module->delayMs : 25);
      Capture(run, options.capturePath, GetCurrentThreadId());
    }
  }

  if (ownParent != nullptr) {
    // The host closes its main window first; the plug-in's window, which it
    // owns, goes with it.
    DestroyWindow(ownParent);
    log->Write(LogLine("parent-destroyed")
                   .Int("plugin-windows-left", CountThreadWindows(GetCurrentThreadId())));
  }

  // Quit also follows a failed Init: the plug-in may hold windows, a display
  // mode or a half-built application that only Quit gives back.
  Stopwatch quitWatch;
  module->quit(module);
  double quitMs = quitWatch.Ms();
  log->Write(LogLine("quit").Millis("ms", quitMs));
  if (options.traceMemory) {
    SampleMemory(run);
    const ProcessMemory end = CurrentProcessMemory();
    run->memory.TakeSystemPeaks(end.peakPrivate, end.peakWorkingSet);
    log->Write(LogLine("memory")
                   .Int("before-init-kib", KiB(run->memory.beforeInit))
                   .Int("after-init-kib", KiB(run->memory.afterInit))
                   .Int("after-quit-kib", KiB(end.privateBytes))
                   .Int("peak-private-kib", KiB(run->memory.peakPrivate))
                   .Int("peak-working-set-kib", KiB(run->memory.peakWorkingSet))
                   .Int("samples", run->memory.samples));
  }
  log->Write(LogLine("after-quit")
                 .Int("windows", CountThreadWindows(GetCurrentThreadId()))
                 .Int("gl-context", GlContextCurrent()));
  LogDisplay(log, "after");

  TimingSummary summary = Summarize(times);
  log->Write(LogLine("timing")
                 .Millis("init-ms", initMs)
                 .Int("renders", summary.count)
                 .Millis("render-median-ms", summary.medianMs)
                 .Millis("render-p99-ms", summary.p99Ms)
                 .Millis("render-max-ms", summary.maxMs)
                 .Millis("quit-ms", quitMs));
  char line[256];
  std::snprintf(line, sizeof line,
                "vishost: Init %.1f ms; %u Render calls, median %.3f ms, p99 %.3f ms; Quit %.1f ms",
                initMs, static_cast<unsigned>(summary.count), summary.medianMs, summary.p99Ms,
                quitMs);
  run->summary = line;
}

}  // namespace

DWORD WINAPI VisThreadMain(void* param) {
  auto* run = static_cast<VisRun*>(param);
  BoxAnswerer answerer(run->options->answers);
  BoxHookSettings hook;
  hook.answerer = run->options->headless ? &answerer : nullptr;
  hook.log = run->log;
  hook.stopRequested = &run->stopRequested;
  if (!InstallBoxHook(hook)) {
    run->error = "cannot hook the visualisation thread's message boxes";
    run->exitStatus = kExitHostFailure;
    return 0;
  }
  timeBeginPeriod(1);
  if (run->options->config && run->module->config == nullptr) {
    run->error = "the plug-in's module has no Config entry";
    run->exitStatus = kExitLoadFailed;
  } else if (run->options->config) {
    Stopwatch watch;
    run->module->config(run->module);
    run->log->Write(LogLine("config").Millis("ms", watch.Ms()));
  } else {
    RunVisualisation(run);
  }
  timeEndPeriod(1);
  RemoveBoxHook();
  return 0;
}

}  // namespace vishost
