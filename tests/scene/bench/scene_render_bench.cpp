// What one AnimationSet::Render costs on the calling thread under Wine with
// Mesa's llvmpipe, for 4 and for 100 animations: the clock reading, every
// update, the choice and the two GL draws, without the buffer swap. GL queues
// the quads; the rasterisation that glFinish then waits for is shown apart.
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "anim/animation_set.h"
#include "common/platform.h"
#include "common/random.h"
#include "scene_data.h"
#include "window/render_window.h"

namespace {

using kelvara::testing::DataFolder;
using kelvara::testing::SolidBitmap;

uint32_t g_now = 1000;
uint32_t SteppingClock() {
  return g_now += 25;
}

double Seconds(const LARGE_INTEGER& ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto value = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(value(kernel) + value(user)) * 1e-7;
}

struct Figures {
  double renderUs;     // wall time of Render alone, per frame
  double renderCpuUs;  // thread CPU time of Render alone, per frame
  double finishUs;     // glFinish after it, per frame
};

Figures Measure(kelvara::RenderWindow& window, int animations, int frames) {
  DataFolder data;
  std::string list;
  for (int i = 0; i < animations; ++i) {
    const std::string name = "a" + std::to_string(i);
    for (int f = 1; f <= 2; ++f) {
      data.Frame(name, f,
                 SolidBitmap({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(f * 90), 40}));
    }
    list += "anim" + std::to_string(i + 1) + "=" + name + "\r\n";
  }
  data.Settings(list);
  kelvara::AnimationSet set;
  if (set.Load() != 1) std::printf("load failed\n");
  set.SetupScene();
  for (int i = 0; i < 50; ++i) set.Render(window);  // warm up
  glFinish();

  Figures figures{};
  LARGE_INTEGER renderTicks{}, finishTicks{};
  double cpu = 0;
  for (int i = 0; i < frames; ++i) {
    LARGE_INTEGER start, rendered, finished;
    const double cpuStart = ThreadCpuSeconds();
    QueryPerformanceCounter(&start);
    set.Render(window);
    QueryPerformanceCounter(&rendered);
    cpu += ThreadCpuSeconds() - cpuStart;
    glFinish();
    QueryPerformanceCounter(&finished);
    renderTicks.QuadPart += rendered.QuadPart - start.QuadPart;
    finishTicks.QuadPart += finished.QuadPart - rendered.QuadPart;
  }
  figures.renderUs = Seconds(renderTicks) * 1e6 / frames;
  figures.renderCpuUs = cpu * 1e6 / frames;
  figures.finishUs = Seconds(finishTicks) * 1e6 / frames;
  return figures;
}

}  // namespace

int main() {
  kelvara::SetClockForTesting(&SteppingClock);
  kelvara::RenderWindow window(nullptr, nullptr);
  if (window.Create("Kelvara scene bench", 640, 480, 16, 0) != 1) return 1;
  kelvara::SeedRandomWith(1);
  constexpr int kFrames = 4000;
  const Figures four = Measure(window, 4, kFrames);
  const Figures hundred = Measure(window, 100, kFrames);
  std::printf("Render, 640x480, %d frames each, no swap\n", kFrames);
  std::printf("%-16s %12s %12s %16s\n", "animations", "render us", "render cpu us", "glFinish us");
  std::printf("%-16d %12.2f %12.2f %16.2f\n", 4, four.renderUs, four.renderCpuUs, four.finishUs);
  std::printf("%-16d %12.2f %12.2f %16.2f\n", 100, hundred.renderUs, hundred.renderCpuUs,
              hundred.finishUs);
  std::printf("ratio 100/4: render %.2f, render cpu %.2f\n", hundred.renderUs / four.renderUs,
              hundred.renderCpuUs / four.renderCpuUs);
  window.Destroy();
  return 0;
}
