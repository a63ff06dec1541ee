// kelvara-check play: what the plug-in would show, as an animated GIF.
#pragma once

#include <cstdint>
#include <string>

namespace kelvara::check {

struct PlayOptions {
  std::string folder;
  std::string gifPath;
  double seconds = 0;
  uint32_t seed = 0;
};

// Parses "FOLDER OUT.gif --seconds S [--seed N]" (argv after "play").
bool ParsePlayOptions(int argc, const char* const* argv, PlayOptions* options, std::string* error);

// Composes seconds x 40 frames and writes them, 25 ms apart, into the GIF;
// prints how fast the composition ran. Returns the exit status.
int RunPlay(const PlayOptions& options);

}  // namespace kelvara::check
