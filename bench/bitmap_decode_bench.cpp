// Decoding 640 x 480 frame files from memory at 24, 8, 4 and 1 bits per pixel,
// beside a plain memcpy of the same file bytes and stb_image's BMP reader.
// Each run prints MB/s of file bytes and, at the end, the ratios.
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/bitmap_builder.h"
#include "image/bitmap_loader.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Each depth's file is built once and kept in a function-local map, so every benchmark and the
// picture check for that depth read the same bytes; references into a std::map stay valid as later
// depths are added.
const std::string& FrameFile(int bits) {
  static std::map<int, std::string> files;
  auto found = files.find(bits);
  if (found == files.end())
    found = files.emplace(bits, kelvara::testing::PatternBitmap(kWidth, kHeight, bits)).first;
  return found->second;
}

// Bytes per second of each run, by name, for the ratio table.
std::map<std::string, double>& Rates() {
  static std::map<std::string, double> rates;
  return rates;
}

// Setting bytes processed to iterations times file size makes the library report a
// bytes_per_second counter, which RateReporter collects; the label only names the decoder in the
// console table.
void Record(benchmark::State& state, const std::string& name, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetLabel(name);
}

void Kelvara(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const std::string& file = FrameFile(bits);
  for (auto _ : state) {
    kelvara::RgbImage* image = nullptr;
    kelvara::DecodeBitmap(kelvara::testing::Bytes(file), file.size(), &image);
    benchmark::DoNotOptimize(image->data);
    kelvara::FreeRgbImage(image);
  }
  Record(state, "kelvara", file.size());
}

void Stb(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const std::string& file = FrameFile(bits);
  for (auto _ : state) {
    int w, h, n;
    // Asking for 3 components makes stb_image return packed RGB, three bytes a pixel like
    // RgbImage, so both outputs have the same row length.
    stbi_uc* data = stbi_load_from_memory(kelvara::testing::Bytes(file),
                                          static_cast<int>(file.size()), &w, &h, &n, 3);
    benchmark::DoNotOptimize(data);
    stbi_image_free(data);
  }
  Record(state, "stb_image", file.size());
}

void Memcpy(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const std::string& file = FrameFile(bits);
  for (auto _ : state) {
    // The allocation stays inside the loop so the copy pays for its own output buffer, as each
    // decoder does.
    void* copy = std::malloc(file.size());
    std::memcpy(copy, file.data(), file.size());
    benchmark::DoNotOptimize(copy);
    // ClobberMemory makes the copied bytes count as observed, so the copy is not dropped as dead
    // work.
    benchmark::ClobberMemory();
    std::free(copy);
  }
  Record(state, "memcpy", file.size());
}

BENCHMARK(Kelvara)->Arg(24)->Arg(8)->Arg(4)->Arg(1);
BENCHMARK(Stb)->Arg(24)->Arg(8)->Arg(4)->Arg(1);
BENCHMARK(Memcpy)->Arg(24)->Arg(8)->Arg(4)->Arg(1);

// Keeps each run's rate so the ratios can be printed after the table.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Runs are keyed by benchmark_name(), for example "Kelvara/24", which PrintRatios rebuilds
      // from the function name and "/bits"; only RT_Iteration runs are kept, so aggregate rows
      // such as means cannot overwrite a rate.
      auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end() && run.run_type == Run::RT_Iteration)
        Rates()[run.benchmark_name()] = rate->second;
    }
  }
};

void PrintRatios() {
  std::printf("\n%-6s %12s %12s %12s %12s %12s\n", "bits", "kelvara MB/s", "stb MB/s",
              "memcpy MB/s", "vs stb", "vs memcpy");
  for (int bits : {24, 8, 4, 1}) {
    const std::string arg = "/" + std::to_string(bits);
    const double ours = Rates()["Kelvara" + arg];
    const double stb = Rates()["Stb" + arg];
    const double copy = Rates()["Memcpy" + arg];
    // A depth lacking any of the three rates, for instance one left out by a benchmark filter, is
    // skipped instead of dividing by zero.
    if (ours <= 0 || stb <= 0 || copy <= 0) continue;
    // For example, 600e6 bytes/s for ours and 300e6 for stb prints 600, 300 and 2.00x.
    std::printf("%-6d %12.0f %12.0f %12.0f %11.2fx %11.2fx\n", bits, ours / 1e6, stb / 1e6,
                copy / 1e6, ours / stb, ours / copy);
  }
  std::printf("(MB/s of file bytes; the file sizes differ by depth.)\n");
}

// The race is fair only if both decoders deliver the same picture: stb_image
// gives the top row first, ours the bottom row.
bool SamePictureAsStb(int bits) {
  const std::string& file = FrameFile(bits);
  kelvara::RgbImage* ours = nullptr;
  if (kelvara::DecodeBitmap(kelvara::testing::Bytes(file), file.size(), &ours) !=
      kelvara::BitmapStatus::kOk)
    return false;
  int w = 0, h = 0, n = 0;
  stbi_uc* theirs = stbi_load_from_memory(kelvara::testing::Bytes(file),
                                          static_cast<int>(file.size()), &w, &h, &n, 3);
  // If stb_image fails or the sizes differ, same starts false and no rows are compared; otherwise
  // our row y is matched against stb's row h-1-y, 1920 bytes each at 640 pixels.
  bool same = theirs && w == ours->width && h == ours->height;
  const size_t row = static_cast<size_t>(3 * w);
  for (int y = 0; same && y < h; ++y)
    same = std::memcmp(ours->data + row * y, theirs + row * (h - 1 - y), row) == 0;
  stbi_image_free(theirs);
  kelvara::FreeRgbImage(ours);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The picture check runs before timing, so its result appears above the benchmark table.
  for (int bits : {24, 8, 4, 1})
    std::printf("%d bits: same picture as stb_image: %s\n", bits,
                SamePictureAsStb(bits) ? "yes" : "NO");
  RateReporter reporter;
  // The custom reporter must be passed here for Rates to fill; PrintRatios relies on that and
  // therefore comes after.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios();
  benchmark::Shutdown();
  return 0;
}
