#include "vis_thread_win32.h"

#include <mmsystem.h>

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

void Capture(VisRun* run) {
  HWND window = FindPluginWindow(GetCurrentThreadId());
  std::string error;
  BgrImage image;
  if (window == nullptr) {
    error = "the plug-in shows no window to capture";
  } else if (CaptureClientArea(window, &image, &error) &&
             !WriteFileBytes(run->options->capturePath, EncodeBmp24(image))) {
    error = "cannot write " + run->options->capturePath;
  }
  if (!error.empty()) {
    run->log->Write(LogLine("capture").Text("error", error));
    if (run->exitStatus == kExitOk) {
      run->exitStatus = kExitHostFailure;
      run->error = "capture failed: " + error;
    }
    return;
  }
  run->log->Write(LogLine("capture")
                      .Text("file", run->options->capturePath)
                      .Int("width", image.width)
                      .Int("height", image.height));
}

// The colour at the centre of the plug-in's window, as 0xRRGGBB, or -1.
long CentrePixel() {
  HWND window = FindPluginWindow(GetCurrentThreadId());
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

// Render every delayMs until a stop condition. Returns the call times.
std::vector<double> RenderLoop(VisRun* run, const AudioClip* clip) {
  VisModule* module = run->module;
  const HostOptions& options = *run->options;
  int delay = module->delayMs;
  if (delay < 1 || delay > 1000) {
    run->log->Write(LogLine("delay").Int("requested", delay).Int("used", delay < 1 ? 1 : 1000));
    delay = delay < 1 ? 1 : 1000;
  }
  std::vector<double> times;
  times.reserve(options.frames > 0 ? options.frames : 4096);
  Stopwatch clock;
  double next = 0;
  const char* reason = "frames";
  // The music: played from now on, and shown to the plug-in for the moment
  // it will be heard once the frame is drawn (latencyMs from now).
  AudioFeed feed;
  AudioOut out;
  if (clip != nullptr && !options.mute) {
    std::string why;
    if (out.Start(*clip, &why))
      run->log->Write(LogLine("audio-out").Word("state", "playing"));
    else
      run->log->Write(LogLine("audio-out").Word("state", "silent").Text("reason", why));
  }
  Stopwatch audioClock;
  const int latency = module->latencyMs > 0 && module->latencyMs < 10000 ? module->latencyMs : 0;
  for (int frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    if (run->stopRequested) {
      reason = "stop requested";
      break;
    }
    const double audioMs = audioClock.Ms() + latency;
    if (clip != nullptr)
      feed.Fill(*clip, audioMs, module->spectrumData, module->waveformData);
    else
      FillSyntheticSignal(static_cast<uint32_t>(clock.Ms()), module->spectrumData,
                          module->waveformData);
    Stopwatch call;
    int result = module->render(module);
    times.push_back(call.Ms());
    if (options.tracePixels)
      run->log->Write(LogLine("pixel")
                          .Int("frame", frame)
                          .Millis("audio-ms", audioMs)
                          .Hex("rgb", static_cast<uint32_t>(CentrePixel())));
    if (frame == 0) LogDisplay(run->log, "running");
    if (result != 0) {
      char text[128];
      std::snprintf(text, sizeof text, "plug-in Render returned %d at call %d; stopping", result,
                    frame + 1);
      run->error = text;
      run->exitStatus = kExitRenderStopped;
      run->log->Write(LogLine("render-stop").Int("result", result).Int("call", frame + 1));
      reason = "render returned non-zero";
      break;
    }
    // Keep to the plug-in's pace without piling up calls after a slow one.
    next += delay;
    double now = clock.Ms();
    if (now > next + delay) next = now;
    if (next > now) Sleep(static_cast<DWORD>(next - now));
  }
  run->log->Write(LogLine("stop").Text("reason", reason).Int("renders", times.size()));
  return times;
}

void RunVisualisation(VisRun* run) {
  VisModule* module = run->module;
  HostLog* log = run->log;
  LogDisplay(log, "before");

  Stopwatch initWatch;
  int initResult = module->init(module);
  double initMs = initWatch.Ms();
  log->Write(LogLine("init").Int("result", initResult).Millis("ms", initMs));

  std::vector<double> times;
  if (initResult != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "plug-in Init failed (returned %d)", initResult);
    run->error = text;
    run->exitStatus = kExitInitFailed;
  } else {
    LogDisplay(log, "started");
    times = RenderLoop(run, run->clip);
    if (!run->options->capturePath.empty()) {
      // Let the last presented frame reach the screen before reading it.
      Sleep(module->delayMs > 0 && module->delayMs < 1000 ? module->delayMs : 25);
      Capture(run);
    }
  }

  // Quit also follows a failed Init: the plug-in may hold windows, a display
  // mode or a half-built application that only Quit gives back.
  Stopwatch quitWatch;
  module->quit(module);
  double quitMs = quitWatch.Ms();
  log->Write(LogLine("quit").Millis("ms", quitMs));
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
