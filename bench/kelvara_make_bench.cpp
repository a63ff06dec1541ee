// Prints what kelvara-make and kelvara-check play cost: a 100-frame
// 480 x 270 animated GIF made into an animation (and the checker's verdict
// on it), and 10 s of playback composed at 25 ms a frame. Then the peak
// memory and wall time of kelvara-make, each in a process of its own, on the
// 480 x 270 GIF, a 2000-frame 512 x 512 GIF and a 300-frame 1080p GIF: the
// peak should not grow with the number of frames. Nothing is asserted.
//
//   kelvara_make_bench [--keep-gifs FOLDER]
//
// keeps the three GIFs in FOLDER, to be run through kelvara-make.exe too.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "checker_verdict.h"
#include "gif_writer.h"
#include "make_animation.h"
#include "software_player.h"
#include "support/gif_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvara;

struct Timer {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  void Print(const char* what, double perSecond = 0, const char* unit = "") const {
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    std::printf("%-44s wall %7.3f s   processor %7.3f s", what, wallSeconds, cpuSeconds);
    if (perSecond > 0)
      std::printf("   %6.0f %s per processor second", perSecond / cpuSeconds, unit);
    std::printf("\n");
  }
};

// An animation as such files usually are: a full first frame, then small
// parts that change (a disc moving over the picture), with a full frame
// now and then.
std::string MovingDiscGif(int width, int height, int frames, int fullEvery) {
  testing::GifFile gif;
  gif.width = width;
  gif.height = height;
  for (int i = 0; i < 256; ++i)
    gif.globalPalette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>((i * 3) % 256),
                                 static_cast<uint8_t>(255 - i)});
  const int disc = std::min(width, height) / 8;
  for (int n = 0; n < frames; ++n) {
    testing::GifImage image;
    if (n % fullEvery == 0) {
      image = testing::MakeGifImage(0, 0, width, height,
                                    [n](int x, int y) { return (x / 4 + y / 8 + n) % 200; });
    } else {
      const int left = (n * 7) % (width - disc), top = (n * 5) % (height - disc);
      image = testing::MakeGifImage(left, top, disc, disc, [disc](int x, int y) {
        const int dx = x - disc / 2, dy = y - disc / 2;
        return dx * dx + dy * dy < disc * disc / 4 ? 250 : 255;
      });
      image.transparentIndex = 255;
    }
    image.delayCs = 4;
    gif.images.push_back(std::move(image));
  }
  return testing::BuildGifFile(gif);
}

// The peak resident memory of this process in MB, as the system counts it
// (VmHWM; getrusage's figure would carry the parent's over fork and exec).
double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  return 0;
}

// Runs this program again as kelvara-make on `gif` (see main) and prints its
// wall and processor time and its peak resident memory.
void MeasureInChild(const char* self, const char* what, const std::string& data,
                    const std::string& gif) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl(self, self, "--make", data.c_str(), "measured", gif.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  wait4(child, &status, 0, &usage);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  double peak = 0;
  std::ifstream(fs::path(data) / "peak.txt") >> peak;
  std::printf("%-44s wall %7.3f s   processor %7.3f s   peak memory %6.1f MB%s\n", what, wall, cpu,
              peak, WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "   (FAILED)");
  std::error_code ignored;
  fs::remove_all(fs::path(data) / "animations", ignored);
  fs::remove(fs::path(data) / "settings.ini", ignored);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--make") == 0) {
    make::MakeOptions options;
    options.folder = argv[2];
    options.name = argv[3];
    options.inputs = {argv[4]};
    const make::MakeResult result = make::MakeAnimation(options);
    if (!result.made) std::fprintf(stderr, "%s\n", result.error.c_str());
    std::ofstream((std::filesystem::path(argv[2]) / "peak.txt").string()) << PeakMegabytes();
    return result.made ? 0 : 1;
  }
  const char* keep = argc == 3 && std::strcmp(argv[1], "--keep-gifs") == 0 ? argv[2] : nullptr;
  const fs::path root =
      fs::temp_directory_path() / ("kelvara-make-bench-" + std::to_string(std::time(nullptr)));
  fs::create_directories(root / "data");
  const std::string gif = (root / "orbit.gif").string();
  std::string error;
  {
    // A moving disc over a shifting gradient, 40 ms a frame.
    pictures::GifWriter writer;
    if (!writer.Open(gif, 480, 270, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    for (int frame = 0; frame < 100; ++frame) {
      pictures::Picture picture(480, 270);
      for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 480; ++x) {
          uint8_t* p = picture.At(x, y);
          const bool disc = std::hypot(x - 40 - frame * 4, y - 135) < 30;
          p[0] = disc ? 255 : static_cast<uint8_t>((x + frame * 5) % 256);
          p[1] = disc ? 255 : static_cast<uint8_t>(y * 255 / 270);
          p[2] = disc ? 255 : static_cast<uint8_t>(128 + frame);
        }
      writer.AddFrame(picture, 4, &error);
    }
    writer.Close(&error);
  }

  make::MakeOptions options;
  options.folder = (root / "data").string();
  options.inputs = {gif};
  for (int n = 1; n <= 4; ++n) {
    options.name = "orbit" + std::to_string(n);
    Timer timer;
    const make::MakeResult result = make::MakeAnimation(options);
    if (!result.made) {
      std::fprintf(stderr, "%s\n", result.error.c_str());
      return 1;
    }
    if (n == 1) timer.Print("kelvara-make, 100 frames of 480 x 270 (GIF)", 100, "frames");
  }
  {
    Timer timer;
    const make::Verdict verdict = make::CheckFolder(options.folder);
    timer.Print(verdict.startsUp ? "checker verdict, 4 x 100 frames of 512 x 256"
                                 : "checker verdict (would not start!)");
  }
  {
    check::SoftwarePlayer player;
    Timer load;
    if (!player.Load(options.folder, 1, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    load.Print("play: loading 400 frames and their mipmaps");
    Timer timer;
    for (int frame = 0; frame < 400; ++frame) player.Step();
    timer.Print("play: composing 10 s (400 frames of 640 x 480)", 400, "frames");
  }

  // Peak memory, each make in a fresh process.
  const std::string measured = (root / "measured").string();
  fs::create_directories(measured);
  MeasureInChild(argv[0], "make in a process: 100 x 480 x 270", measured, gif);
  struct Big {
    const char* what;
    const char* file;
    int width, height, frames, fullEvery;
  } const bigs[] = {{"make in a process: 2000 x 512 x 512", "many.gif", 512, 512, 2000, 100},
                    {"make in a process: 300 x 1920 x 1080", "large.gif", 1920, 1080, 300, 30}};
  for (const Big& big : bigs) {
    const fs::path path = (keep ? fs::path(keep) : root) / big.file;
    {
      const std::string bytes = MovingDiscGif(big.width, big.height, big.frames, big.fullEvery);
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
      std::printf("%s: %.0f KB\n", big.file, bytes.size() / 1024.0);
    }
    MeasureInChild(argv[0], big.what, measured, path.string());
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
