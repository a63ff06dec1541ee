// Prints what kelvara-make and kelvara-check play cost: a 100-frame
// 480 x 270 animated GIF made into an animation (and the checker's verdict
// on it), and 10 s of playback composed at 25 ms a frame. Wall and processor
// times; nothing is asserted.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "checker_verdict.h"
#include "gif_writer.h"
#include "make_animation.h"
#include "software_player.h"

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

}  // namespace

int main() {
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
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
