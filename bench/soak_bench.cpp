// Soak of a long visualisation: the plug-in's run (VisualizerApp: Start, then
// a frame per Render) on the sample set for many minutes of frames at the
// host's 25 ms pace. The millisecond clock is steered, so the frames are
// drawn back to back while the animations see the time of a real run:
// speed changes, pauses and direction changes all come due as they would.
// The process's memory is sampled every ten seconds of that time; from the
// first minute on it must stay flat. Prints figures; asserts nothing about
// time.
//
//   kelvara_soak_bench.exe [DATA_FOLDER] [--minutes N] [--pace-ms N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/platform.h"
#include "plugin/visualizer_app.h"
#include "support/process_memory.h"

namespace kelvara {
namespace {

using testing::MemorySample;
using testing::SampleMemory;
using testing::Slope;

struct Options {
  const char* dataFolder = KELVARA_BENCH_DATA_DIR;
  int minutes = 10;
  int paceMs = 25;
};

// After the first minute, the most the heap may gain for good, and the most
// private memory may climb per minute by its trend (its own steps of a few
// MiB come and go).
constexpr double kHeapGrowthBound = 16 * 1024.0;
constexpr double kPrivateSlopeBound = 64 * 1024.0;
constexpr int kSampleEverySeconds = 10;

uint32_t g_now = 0;
uint32_t SteeredClock() {
  return g_now;
}

int g_unexpectedBoxes = 0;
int AnswerBox(void*, const char* text, const char* caption, unsigned) {
  if (std::strcmp(text, "Run fullscreen?") == 0) return kIdNo;
  ++g_unexpectedBoxes;
  std::fprintf(stderr, "unexpected message box \"%s\": %s\n", caption, text);
  return kIdOk;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--minutes") == 0 && hasValue) {
      options->minutes = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--pace-ms") == 0 && hasValue) {
      options->paceMs = std::atoi(argv[++i]);
    } else if (argv[i][0] != '-') {
      options->dataFolder = argv[i];
    } else {
      return false;
    }
  }
  return options->minutes >= 2 && options->paceMs >= 1;
}

double Kib(double bytes) {
  return bytes / 1024.0;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int Run(const Options& options) {
  if (!SetCurrentDirectoryA(options.dataFolder)) {
    std::fprintf(stderr, "cannot enter the data folder %s\n", options.dataFolder);
    return 1;
  }
  SetMessageBoxForTesting(&AnswerBox);
  SetClockForTesting(&SteeredClock);
  g_now = 1000;

  const MemorySample before = SampleMemory();
  VisualizerApp app(GetModuleHandleA(nullptr), nullptr);
  if (!app.Start()) {
    std::fprintf(stderr, "the visualisation did not start\n");
    return 1;
  }
  const MemorySample started = SampleMemory();

  const int framesPerSample = kSampleEverySeconds * 1000 / options.paceMs;
  const int samplesPerMinute = 60 / kSampleEverySeconds;
  const int sampleCount = options.minutes * samplesPerMinute;
  // Reserved up front: its growth would count in the heap figure.
  std::vector<MemorySample> samples;
  samples.reserve(static_cast<size_t>(sampleCount));
  LARGE_INTEGER begin, end;
  QueryPerformanceCounter(&begin);
  for (int sample = 0; sample < sampleCount; ++sample) {
    for (int frame = 0; frame < framesPerSample; ++frame) {
      app.Frame();
      g_now += static_cast<uint32_t>(options.paceMs);
    }
    samples.push_back(SampleMemory());
  }
  QueryPerformanceCounter(&end);
  app.Stop();
  const long frames = static_cast<long>(sampleCount) * framesPerSample;
  const double seconds = Seconds(begin, end);

  std::printf("Kelvara soak, data folder %s\n", options.dataFolder);
  std::printf(
      "%d minutes of frames at %d ms: %ld frames drawn in %.1f s (%.0f frames/s, %.0fx "
      "real time)\n\n",
      options.minutes, options.paceMs, frames, seconds, frames / seconds,
      options.minutes * 60.0 / seconds);
  std::printf("memory, KiB          private   committed   heap in use\n");
  std::printf("before Start      %10.0f  %10.0f  %12.1f\n", Kib(before.privateBytes),
              Kib(before.committedBytes), Kib(before.heapBusyBytes));
  std::printf("after Start       %10.0f  %10.0f  %12.1f\n", Kib(started.privateBytes),
              Kib(started.committedBytes), Kib(started.heapBusyBytes));
  for (int minute = 1; minute <= options.minutes; ++minute) {
    const MemorySample& at = samples[static_cast<size_t>(minute * samplesPerMinute - 1)];
    std::printf("after minute %3d  %10.0f  %10.0f  %12.1f\n", minute, Kib(at.privateBytes),
                Kib(at.committedBytes), Kib(at.heapBusyBytes));
  }

  // From the end of the first minute to the end.
  const size_t first = static_cast<size_t>(samplesPerMinute - 1);
  const size_t last = samples.size() - 1;
  std::vector<double> privateBytes, committed, heapBusy;
  for (const MemorySample& sample : samples) {
    privateBytes.push_back(sample.privateBytes);
    committed.push_back(sample.committedBytes);
    heapBusy.push_back(sample.heapBusyBytes);
  }
  auto range = [first](const std::vector<double>& values) {
    const auto low = std::min_element(values.begin() + static_cast<long>(first), values.end());
    const auto high = std::max_element(values.begin() + static_cast<long>(first), values.end());
    return *high - *low;
  };
  const double perMinute = samplesPerMinute;
  const double privateSlope = Slope(privateBytes, first, last) * perMinute;
  const double committedSlope = Slope(committed, first, last) * perMinute;
  const double heapSlope = Slope(heapBusy, first, last) * perMinute;
  const double heapGrowth = heapBusy[last] - heapBusy[first];
  std::printf("\nfrom minute 1 to %d:\n", options.minutes);
  std::printf("  private:     range %.0f KiB, trend %+.1f KiB per minute\n",
              Kib(range(privateBytes)), Kib(privateSlope));
  std::printf("  committed:   range %.0f KiB, trend %+.1f KiB per minute\n", Kib(range(committed)),
              Kib(committedSlope));
  std::printf("  heap in use: range %.1f KiB, trend %+.2f KiB per minute, %+.1f KiB in all\n",
              Kib(range(heapBusy)), Kib(heapSlope), Kib(heapGrowth));
  std::printf("  an hour at this trend: private %+.0f KiB, heap in use %+.1f KiB\n",
              Kib(privateSlope * 60), Kib(heapSlope * 60));

  const bool flat = heapGrowth <= kHeapGrowthBound && privateSlope <= kPrivateSlopeBound;
  std::printf(
      "flat after the first minute (heap gain <= %.0f KiB, private trend <= %.0f KiB "
      "per minute): %s\n",
      Kib(kHeapGrowthBound), Kib(kPrivateSlopeBound), flat ? "yes" : "NO");
  if (g_unexpectedBoxes) return 1;
  return flat ? 0 : 2;
}

}  // namespace
}  // namespace kelvara

int main(int argc, char** argv) {
  kelvara::Options options;
  if (!kelvara::ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: %s [DATA_FOLDER] [--minutes N (>= 2)] [--pace-ms N]\n", argv[0]);
    return 1;
  }
  return kelvara::Run(options);
}
