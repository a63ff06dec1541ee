// The visualisation thread: everything the host does with the module
// record happens here, on one thread, as the plug-in requires.
#pragma once

#include <windows.h>

#include <string>

#include "audio_clip.h"
#include "host_log.h"
#include "host_options.h"
#include "timing_stats.h"
#include "vis_records.h"

namespace vishost {

struct VisRun {
  const HostOptions* options = nullptr;
  HostLog* log = nullptr;
  VisModule* module = nullptr;
  const AudioClip* clip = nullptr;  // the music, or null for the synthetic chords
  // Set by the host window (closed) or the hooks (the plug-in's window
  // closed); the thread finishes the frame, calls Quit and ends.
  volatile LONG stopRequested = 0;
  // Results, valid once the thread has ended.
  int exitStatus = kExitOk;
  std::string error;
  std::string summary;   // one line for stdout: start-up and frame times
  MemoryFigures memory;  // with --trace-memory
};

DWORD WINAPI VisThreadMain(void* run);

}  // namespace vishost
