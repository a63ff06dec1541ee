// An animation's files in the data folder, and the walk over its numbered
// frames. An animation called N lives in animations\N: its frames N1.bmp,
// N2.bmp, ... are numbered from 1 in decimal without leading zeros, and the
// first number that does not load ends the series; its settings are N.ini.
// The plug-in walks the series to upload textures, kelvara-check to describe
// the frames; both run this code.
#pragma once

#include <cstdint>
#include <string>

#include "common/platform.h"
#include "image/rgb_image.h"

namespace kelvara {

// The names the walk forms, relative to the data folder: the animations'
// folder, frame n of animation N ("N<n>.bmp") and its settings ("N.ini") in
// the animation's folder. kelvara-make writes files by these names.
inline constexpr char kAnimationsFolderName[] = "animations";
inline constexpr char kFrameFileFormat[] = "%s%d.bmp";   // name, number (as FramePath forms it)
inline constexpr char kSettingsFileFormat[] = "%s.ini";  // name

// Frame `number` of animation N as read from `folder` (the data folder, or
// "." for the working directory): "<folder>\animations\N\N<number>.bmp".
// Every frame path is formed here: the preloading walk, the memory plan and
// the streamer name the same files.
std::string FramePath(const std::string& folder, const char* name, uint32_t number);

// Offers ".\animations\N\N1.bmp", "...\N2.bmp", ... to `loadFrame` (true
// when it loaded the frame at the path given and the series goes on) until
// it refuses one, and returns how many it took. A path that does not fit in
// kPathCapacity characters ends the series unvisited: a cut path could name
// another file, or the same file for every number.
template <typename LoadFrame>
uint32_t WalkFrameSeries(const char* name, LoadFrame&& loadFrame) {
  for (uint32_t loaded = 0;; ++loaded) {
    const std::string path = FramePath(".", name, loaded + 1);
    if (path.size() >= kPathCapacity || !loadFrame(path.c_str())) return loaded;
  }
}

// ".\animations\N\N.ini" into `path`; false (and nothing usable) when it does
// not fit.
bool FormatSettingsPath(const char* name, char (&path)[kPathCapacity]);

// The frame probe: the decoded image of `path`, or null. A null path or a file
// that cannot be opened for reading gives null silently: a missing frame file
// is how a series ends. A file that opens but does not load shows the
// loader's box.
RgbImage* LoadBitmapIfPresent(const char* path);

}  // namespace kelvara
