// kelvara-make's work: read the inputs, write the frames and the settings
// file into a temporary folder, then move the animation into place and list
// it in settings.ini. A failure at any point leaves the data folder as it
// was.
#pragma once

#include <string>

#include "make_options.h"

namespace kelvara::make {

struct MakeResult {
  bool made = false;
  std::string error;         // one message when not made
  std::string report;        // what was written (or cleaned up), for people
  bool interrupted = false;  // stopped by RequestInterrupt
  std::string folder;        // the animation's folder
};

MakeResult MakeAnimation(const MakeOptions& options);

// Safe to call from a signal handler: a make in progress stops before its
// next frame (or before moving the animation into place), removes what it
// wrote and returns with `interrupted` set. False clears the request.
void RequestInterrupt(bool requested = true);
bool InterruptRequested();

}  // namespace kelvara::make
