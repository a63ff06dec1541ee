// kelvara-make: turns an animated GIF, a set of pictures or a sprite sheet
// into a Kelvara animation in a data folder. See MakeUsage for the options.
#include <cstdio>

#include "checker_verdict.h"
#include "make_animation.h"
#include "make_options.h"

int main(int argc, char** argv) {
  using namespace kelvara::make;
  MakeOptions options;
  std::string error;
  if (!ParseMakeOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "kelvara-make: %s\n\n%s", error.c_str(), MakeUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(MakeUsage(), stdout);
    return 0;
  }
  const MakeResult result = MakeAnimation(options);
  if (!result.made) {
    std::fprintf(stderr, "kelvara-make: %s\n", result.error.c_str());
    return 1;
  }
  std::fputs(result.report.c_str(), stdout);
  std::fputs("\n", stdout);
  std::fputs(CheckFolder(options.folder).report.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}
