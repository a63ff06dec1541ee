// Command line of the stand-in host.
#pragma once

#include <string>
#include <vector>

namespace vishost {

// How the host answers a box the plug-in shows.
enum class BoxAnswer { kYes, kNo, kOk, kCancel };

// Which thread calls Render. The player calls it on the thread that called
// Init; other hosts call it from a playback thread of their own, some from a
// new one for every track, while the Init thread serves its messages.
enum class RenderThread { kSame, kOther, kPerTrack };

struct HostOptions {
  std::string pluginPath;
  // Render calls to make; -1 runs until the window is closed or Render asks
  // to stop.
  int frames = -1;
  // Call Config and stop, the way the player's "configure" button does.
  bool config = false;
  // Answers for the plug-in's boxes, in the order the boxes come. Given any,
  // the host answers every box itself (see BoxAnswerer) and never waits for a
  // user.
  std::vector<BoxAnswer> answers;
  bool headless = false;
  std::string logPath;
  std::string capturePath;
  // Whole-run limit in seconds; 0 means none. Past it the host gives up with
  // an error instead of hanging on a stuck plug-in.
  int timeoutSeconds = 0;
  // The music handed to the plug-in: a WAV or Ogg Vorbis file, or a kick
  // drum at `beatBpm`; without either, the synthetic drifting chords.
  std::string audioPath;
  int beatBpm = 0;
  // Do not play the sound through the system (the data is fed all the same).
  bool mute = false;
  // Log the colour at the centre of the plug-in's window after every frame.
  bool tracePixels = false;
  // Sample the process's memory after Init and after every Render call and
  // log the figures and their peaks at the end.
  bool traceMemory = false;

  // Other hosts' ways (see the README's "Hosts").
  RenderThread renderThread = RenderThread::kSame;
  // Per-track mode: how long each track's thread renders; between two
  // tracks half a second passes without a Render call.
  int trackSeconds = 4;
  // Milliseconds between Render calls instead of the module's delayMs: the
  // time of one audio block, e.g. 13 for 576 samples at 44.1 kHz. 0: delayMs.
  int renderEveryMs = 0;
  // Render calls made back to back when the run, or a track, starts.
  int burst = 0;
  // Call Config before Init, as some hosts do when a plug-in is chosen.
  bool configFirst = false;
  // Give the plug-in a parent window made on the Init thread and destroy it
  // before Quit, as a host does that shuts down by closing its main window.
  bool destroyParentFirst = false;
  // A file name, relative to the host's working directory, whose resolving
  // is logged before Init and after it.
  std::string relativeFile;
  // sRate and nCh are 0 at Init (they get their values once Init returns).
  bool noFormatAtInit = false;
  // A second capture, taken after half of --frames.
  std::string midCapturePath;
  // After this many Render calls, press Escape in the plug-in's window, or
  // click its close box (0: never), as a user would.
  int escapeAfter = 0;
  int closeAfter = 0;
};

// Exit statuses, also named in the usage text.
enum ExitStatus {
  kExitOk = 0,
  kExitUsage = 1,
  kExitLoadFailed = 2,  // not a DLL, no export, bad header, no module
  kExitInitFailed = 3,
  kExitRenderStopped = 4,  // Render returned non-zero
  kExitTimedOut = 5,
  kExitHostFailure = 6,  // the host's own window, thread or capture failed
};

// Parses argv[1..argc-1]. On failure returns false and leaves a one-line
// reason in `error`.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions* options, std::string* error);

const char* AnswerName(BoxAnswer answer);
const char* RenderThreadName(RenderThread mode);

// The usage text printed for -h/--help and after a command-line error.
const char* UsageText();

}  // namespace vishost
