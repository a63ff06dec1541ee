/*
 * Reads the play command's arguments and turns a data folder into an animated GIF. The player
 * loads the folder and then composes one frame for each 25 ms step. Each frame is added to the
 * GIF, and the GIF is closed once all frames are in. Composition time and GIF encoding time are
 * measured apart and printed at the end. All steps share one `error` string.
 */
#include "play_command.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>

#include "gif_writer.h"
#include "software_player.h"

namespace kelvara::check {

// Flags may come before, between or after the two positional arguments. The first positional
// argument is the folder and the second is the GIF path.
bool ParsePlayOptions(int argc, const char* const* argv, PlayOptions* options, std::string* error) {
  int positional = 0;
  bool haveSeconds = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" || arg == "--seed") {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      // The flag takes its value from the next argument, so the loop skips past it.
      const char* text = argv[++i];
      char* end = nullptr;
      if (arg == "--seconds") {
        options->seconds = std::strtod(text, &end);
        // A bad value is refused here. That covers text with anything after the number, such as
        // "2s". It also covers NaN (which fails `> 0`), zero, negatives and anything above 600.
        if (end == text || *end != '\0' || !(options->seconds > 0) || options->seconds > 600) {
          *error =
              std::string("--seconds takes a time above 0 and at most 600, not '") + text + "'";
          return false;
        }
        haveSeconds = true;
      } else {
        const unsigned long long seed = std::strtoull(text, &end, 10);
        // strtoull takes a leading minus and wraps the value, so "-1" would pass without the
        // explicit '-' check. Values wider than 32 bits are refused as well.
        if (end == text || *end != '\0' || text[0] == '-' || seed > 0xffffffffull) {
          *error =
              std::string("--seed takes a whole number from 0 to 4294967295, not '") + text + "'";
          return false;
        }
        options->seed = static_cast<uint32_t>(seed);
      }
    } else if (positional == 0) {
      options->folder = arg;
      ++positional;
    } else if (positional == 1) {
      options->gifPath = arg;
      ++positional;
    } else {
      *error = "play takes a data folder and one GIF file, not also '" + arg + "'";
      return false;
    }
  }
  // --seed is optional and keeps whatever `options` already held. The folder, the GIF path and
  // --seconds are all required.
  if (positional < 2 || !haveSeconds) {
    *error = "play needs a data folder, a GIF file and --seconds";
    return false;
  }
  return true;
}

int RunPlay(const PlayOptions& options) {
  using Clock = std::chrono::steady_clock;
  std::string error;
  // When no writer is available, Open is still called, only so that its message can be printed.
  if (!pictures::GifWriter::Available()) {
    pictures::GifWriter writer;
    writer.Open(options.gifPath, kPlayWidth, kPlayHeight, &error);
    std::fprintf(stderr, "kelvara-check: %s\n", error.c_str());
    return 1;
  }
  // The output path is taken before the player reads the folder from
  // within it.
  std::error_code ignored;
  const std::string gifPath = std::filesystem::absolute(options.gifPath, ignored).string();
  SoftwarePlayer player;
  if (!player.Load(options.folder, options.seed, &error)) {
    std::fprintf(stderr, "kelvara-check: Kelvara would not start: %s\n", error.c_str());
    return 1;
  }
  pictures::GifWriter gif;
  if (!gif.Open(gifPath, kPlayWidth, kPlayHeight, &error)) {
    std::fprintf(stderr, "kelvara-check: %s\n", error.c_str());
    return 1;
  }
  // The time is rounded to whole frames. For example, 2.5 s gives 2500 / 25 = 100 frames, while
  // 0.01 s gives 0.4 + 0.5, which truncates to 0 frames.
  const int frames = static_cast<int>(options.seconds * 1000 / kPlayFrameMs + 0.5);
  // Wall time and processor time: on a busy machine the second tells what
  // the composition itself costs.
  Clock::duration composing{}, encoding{};
  std::clock_t composingCpu = 0;
  for (int i = 0; i < frames; ++i) {
    const Clock::time_point start = Clock::now();
    // Processor time covers only Step and Picture. The GIF encoding is left out of it.
    const std::clock_t startCpu = std::clock();
    player.Step();
    const pictures::Picture picture = player.Picture();
    composingCpu += std::clock() - startCpu;
    const Clock::time_point composed = Clock::now();
    // GIF counts hundredths of a second: 3, 2, 3, 2, ... keeps 25 ms a frame.
    if (!gif.AddFrame(picture, i % 2 == 0 ? 3 : 2, &error)) {
      std::fprintf(stderr, "kelvara-check: %s\n", error.c_str());
      return 1;
    }
    composing += composed - start;
    // Encoding time runs from the end of composition to the end of AddFrame, so the two totals do
    // not overlap.
    encoding += Clock::now() - composed;
  }
  if (!gif.Close(&error)) {
    std::fprintf(stderr, "kelvara-check: %s\n", error.c_str());
    return 1;
  }
  const double composeSeconds = std::chrono::duration<double>(composing).count();
  const double encodeSeconds = std::chrono::duration<double>(encoding).count();
  const double cpuSeconds = static_cast<double>(composingCpu) / CLOCKS_PER_SEC;
  // A zero time gives a rate of 0 rather than a division by zero. "x real time" is the rate times
  // 25 ms; for example, 400 frames per second gives 10.0.
  const double rate = composeSeconds > 0 ? frames / composeSeconds : 0;
  const double cpuRate = cpuSeconds > 0 ? frames / cpuSeconds : 0;
  std::printf(
      "%d frames (%.2f s at 25 ms, clock from %u) written to %s\n"
      "composition: %.3f s, %.0f frames per second, %.1f x real time\n"
      "composition, processor time: %.3f s, %.0f frames per second, %.1f x real time\n"
      "GIF encoding: %.3f s\n",
      frames, frames * kPlayFrameMs / 1000.0, options.seed, options.gifPath.c_str(), composeSeconds,
      rate, rate * kPlayFrameMs / 1000.0, cpuSeconds, cpuRate, cpuRate * kPlayFrameMs / 1000.0,
      encodeSeconds);
  // A set larger than the budget streams here as in the plug-in.
  if (player.streaming())
    std::printf("streamed as the plug-in would: %zu textures held at the end\n",
                player.textureCount());
  return 0;
}

}  // namespace kelvara::check
