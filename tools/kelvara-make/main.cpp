// kelvara-make: turns an animated GIF, a set of pictures or a sprite sheet
// into a Kelvara animation in a data folder. See MakeUsage for the options.
#include <csignal>
#include <cstdio>

#include "checker_verdict.h"
#include "make_animation.h"
#include "make_options.h"

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

// Only records the signal: the make stops at its next frame and removes its
// temporary folder itself.
extern "C" void OnSignal(int signal) {
  caughtSignal = signal;
  kelvara::make::RequestInterrupt();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelvara::make;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#if defined(SIGBREAK)
  std::signal(SIGBREAK, OnSignal);  // Ctrl-Break in a Windows console
#endif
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
    std::fputs(result.report.c_str(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "kelvara-make: %s\n", result.error.c_str());
    if (result.interrupted && caughtSignal) {
      // Ends as the signal would have, now that nothing is left behind.
      std::signal(caughtSignal, SIG_DFL);
      std::raise(caughtSignal);
    }
    return 1;
  }
  std::fputs(result.report.c_str(), stdout);
  std::fputs("\n", stdout);
  std::fputs(CheckFolder(options.folder).report.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}
