// Plays a clip through the system's default wave output device, the way a
// player does. Without a device (or when one refuses the format) nothing is
// heard and the run goes on: the plug-in is fed the data all the same.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "audio_clip.h"

namespace vishost {

class AudioOut {
 public:
  AudioOut() = default;
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Starts playing `clip` (which must outlive this object); a looping clip
  // plays until Stop. False, with the reason, when nothing plays.
  bool Start(const AudioClip& clip, std::string* reason);
  void Stop();

 private:
  HWAVEOUT device_ = nullptr;
  WAVEHDR header_ = {};
};

}  // namespace vishost
