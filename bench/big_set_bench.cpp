// Sets of growing size, as the plug-in would load and play them, without GL:
// for each, the memory the textures need, the mode chosen (preload or
// stream), Init (the header scan, then every frame decoded when preloading,
// or each animation's first frame when streaming), the per-frame cost of
// making the two layers' frames resident over 400 frames at 25 ms each
// (median and 99th percentile), the frames that had to be made while drawing
// ("missed": not prefetched in time), and the peak of memory held. A decoded
// 24-bit image stands in for each texture, so memory is 3 bytes a pixel
// here against the driver's 4 and a third; GL's own upload and mipmap time
// under Wine is not in these figures. Frames are hard links to a few
// pictures, so a set of thousands costs a few files of disk.
//
// By default the series is cut to a tenth of the frames so that `make bench`
// stays short; KELVARA_BIG_SET_FULL=1 runs the sets at full size.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/frame_streamer.h"
#include "anim/memory_budget.h"
#include "common/platform.h"
#include "common/random.h"
#include "image/bitmap_loader.h"
#include "image/frame_series.h"
#include "support/bitmap_builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Decodes each frame and holds the image as its texture until released.
class HeldImages : public kelvara::FrameLoader {
 public:
  ~HeldImages() override {
    for (auto& [name, image] : held_) kelvara::FreeRgbImage(image);
  }
  int32_t LoadFrame(const char* path, uint32_t* name) override {
    kelvara::RgbImage* image = kelvara::LoadBitmapIfPresent(path);
    if (!image) return 0;
    held_[next_] = image;
    bytes_ += Bytes(image);
    peak_ = std::max(peak_, bytes_);
    *name = next_++;
    return 1;
  }
  void Release(uint32_t name) override {
    auto it = held_.find(name);
    if (it == held_.end()) return;
    bytes_ -= Bytes(it->second);
    kelvara::FreeRgbImage(it->second);
    held_.erase(it);
  }
  uint64_t peak() const { return peak_; }

 private:
  static uint64_t Bytes(const kelvara::RgbImage* image) {
    return static_cast<uint64_t>(3) * image->width * image->height;
  }
  std::map<uint32_t, kelvara::RgbImage*> held_;
  uint32_t next_ = 1;
  uint64_t bytes_ = 0;
  uint64_t peak_ = 0;
};

uint32_t g_now = 0;
uint32_t ReadClock() {
  return g_now;
}

struct SetSize {
  int animations;
  int frames;
  int side;
};

// animations/aN/aN<k>.bmp, hard links to eight pictures per size.
void MakeSet(const fs::path& root, const SetSize& size, const std::string& memory) {
  fs::remove_all(root);
  fs::create_directories(root);
  std::vector<fs::path> pictures;
  for (int p = 0; p < 8; ++p) {
    const fs::path picture = root / ("picture" + std::to_string(p) + ".bmp");
    const std::string bytes = kelvara::testing::PatternBitmap(size.side, size.side, 24);
    std::FILE* file = std::fopen(picture.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    pictures.push_back(picture);
  }
  std::string list = "[Animations]\n";
  for (int a = 1; a <= size.animations; ++a) {
    const std::string name = "a" + std::to_string(a);
    list += "anim" + std::to_string(a) + "=" + name + "\n";
    const fs::path folder = root / "animations" / name;
    fs::create_directories(folder);
    for (int k = 1; k <= size.frames; ++k)
      fs::create_hard_link(pictures[(a + k) % 8], folder / (name + std::to_string(k) + ".bmp"));
    std::FILE* ini = std::fopen((folder / (name + ".ini")).c_str(), "wb");
    std::fputs("[FPS]\nLow=25\nNormal=25\nHigh=25\n[Animate]\nPauseChance=0\n", ini);
    std::fclose(ini);
  }
  std::FILE* settings = std::fopen((root / "settings.ini").c_str(), "wb");
  std::fputs((list + memory).c_str(), settings);
  std::fclose(settings);
}

// The process's peak resident memory since the last reset (VmHWM), in MiB;
// each set resets it first, so that each row shows its own peak.
void ResetPeakRss() {
  if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", file);
    std::fclose(file);
  }
}
long PeakRssMiB() {
  long kib = -1;
  if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, file))
      if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(file);
  }
  return kib < 0 ? -1 : kib / 1024;
}

void Run(const fs::path& root, const SetSize& size, const std::string& memory) {
  MakeSet(root, size, memory);
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  g_now = 100000;
  kelvara::SetClockForTesting(&ReadClock);
  kelvara::SeedRandomWith(3);

  ResetPeakRss();
  HeldImages images;
  const Clock::time_point start = Clock::now();
  const kelvara::SetMemoryPlan plan =
      kelvara::PlanSetMemory(kelvara::ReadMemorySettings(kelvara::kSettingsPath));
  const double planMs = Ms(start);
  kelvara::AnimationSet set;
  const int loaded = set.LoadPlanned(plan, images);
  const double initMs = Ms(start);

  std::vector<double> frames;
  uint64_t missed = 0;
  if (loaded == 1) {
    for (int i = 0; i < 400; ++i) {
      g_now += 25;
      const kelvara::ComposedFrame frame = set.Compose();
      const Clock::time_point before = Clock::now();
      set.PrepareLayers(frame);
      frames.push_back(Ms(before));
    }
    if (set.Streamer()) missed = set.Streamer()->stats().misses;
  }
  std::sort(frames.begin(), frames.end());
  const double median = frames.empty() ? 0 : frames[frames.size() / 2];
  const double p99 =
      frames.empty() ? 0 : frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
  std::printf(
      "%3d x %4d x %4d^2  %7llu MiB  %-7s  plan %7.1f ms  init %8.1f ms  frame median "
      "%6.2f ms p99 %6.2f ms  missed %4llu  held peak %6llu MiB  rss peak %5ld MiB%s\n",
      size.animations, size.frames, size.side,
      static_cast<unsigned long long>(kelvara::WholeMiB(plan.totalBytes)),
      plan.stream ? "stream" : "preload", planMs, initMs, median, p99,
      static_cast<unsigned long long>(missed),
      static_cast<unsigned long long>(kelvara::WholeMiB(images.peak())), PeakRssMiB(),
      loaded == 1 ? "" : "  (did not load)");
  std::fflush(stdout);
  kelvara::SetClockForTesting(nullptr);
  fs::current_path(previous);
  fs::remove_all(root);
}

}  // namespace

int main() {
  const bool full = std::getenv("KELVARA_BIG_SET_FULL") != nullptr;
  const int cut = full ? 1 : 10;
  const SetSize sizes[] = {
      {4, 100, 256}, {4, 300, 512}, {10, 120, 512}, {4, 700, 256}, {4, 100, 1024}, {4, 100, 2048},
  };
  const fs::path root = fs::temp_directory_path() / ("kelvara-big-set-" + std::to_string(getpid()));
  std::printf(
      "Big sets, default budget (%u MiB)%s; frames are hard links. Times are native CPU,\n"
      "no GL: figures for the streaming logic and the decoder, not for Wine.\n",
      kelvara::kDefaultMemoryBudgetMiB, full ? "" : ", a tenth of the frames");
  for (const SetSize& size : sizes) Run(root, {size.animations, size.frames / cut, size.side}, "");
  std::printf("The same sets forced to stream within 64 MiB:\n");
  for (const SetSize& size : sizes)
    Run(root, {size.animations, size.frames / cut, size.side},
        "[Memory]\nMode=stream\nBudget=64\n");
  return 0;
}
