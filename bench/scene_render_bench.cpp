// What one frame (Compose and GlScene::DrawFrame) costs on the calling thread under Wine with
// Mesa's llvmpipe, for 4 and for 100 animations: the clock reading, every
// update, the choice and the two GL draws, without the buffer swap. GL queues
// the quads; the rasterisation that glFinish then waits for is shown apart.
#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "anim/animation_set.h"
#include "common/platform.h"
#include "common/random.h"
#include "support/scene_data.h"
#include "window/gl_scene.h"
#include "window/render_window.h"

namespace {

using kelvara::testing::DataFolder;
using kelvara::testing::SolidBitmap;

uint32_t g_now = 1000;
uint32_t SteppingClock() {
  return g_now += 25;
}

double Seconds(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

struct Figures {
  double renderMedianUs;  // Render alone, median over the frames
  double renderMeanUs;    // Render alone, mean
  double finishMeanUs;    // the glFinish after it (llvmpipe rasterising), mean
};

// One set of `animations` animations, two 8 x 8 frames each, rendered
// `frames` times after a warm-up.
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
  kelvara::GlScene::SetUp();
  kelvara::GlScene scene(window);
  for (int i = 0; i < 100; ++i) {
    scene.DrawFrame(set.Compose());
    glFinish();
  }

  std::vector<double> render(static_cast<size_t>(frames));
  double finish = 0;
  for (int i = 0; i < frames; ++i) {
    LARGE_INTEGER start, rendered, finished;
    QueryPerformanceCounter(&start);
    scene.DrawFrame(set.Compose());
    QueryPerformanceCounter(&rendered);
    glFinish();  // keeps GL's queue from growing into the next measurement
    QueryPerformanceCounter(&finished);
    render[static_cast<size_t>(i)] = Seconds(rendered.QuadPart - start.QuadPart) * 1e6;
    finish += Seconds(finished.QuadPart - rendered.QuadPart) * 1e6;
  }
  Figures figures{};
  figures.renderMeanUs = std::accumulate(render.begin(), render.end(), 0.0) / frames;
  std::sort(render.begin(), render.end());
  figures.renderMedianUs = render[render.size() / 2];
  figures.finishMeanUs = finish / frames;
  return figures;
}

}  // namespace

int main() {
  kelvara::SetClockForTesting(&SteppingClock);
  kelvara::RenderWindow window(nullptr, nullptr);
  if (window.Create("Kelvara scene bench", 640, 480, 16, 0) != 1) return 1;
  kelvara::SeedRandomWith(1);
  constexpr int kFrames = 2000;
  // A first round warms up Wine, Mesa and the caches; then the two sizes
  // alternate so drift on a shared machine hits both alike.
  Measure(window, 4, kFrames / 4);
  Measure(window, 100, kFrames / 4);
  std::printf("Compose + GlScene::DrawFrame, 640x480 window, %d frames each, no swap\n", kFrames);
  std::printf("%-11s %17s %15s %22s\n", "animations", "render median us", "render mean us",
              "glFinish after, us");
  double median[2] = {};
  for (int round = 0; round < 3; ++round) {
    for (int which = 0; which < 2; ++which) {
      const int count = which == 0 ? 4 : 100;
      const Figures f = Measure(window, count, kFrames);
      median[which] += f.renderMedianUs / 3;
      std::printf("%-11d %17.2f %15.2f %22.1f\n", count, f.renderMedianUs, f.renderMeanUs,
                  f.finishMeanUs);
    }
  }
  std::printf("mean of the medians: 4: %.2f us, 100: %.2f us, ratio 100/4: %.2f\n", median[0],
              median[1], median[1] / median[0]);
  window.Destroy();
  return 0;
}
