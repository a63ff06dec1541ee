// An animation's files in the data folder, and the walk over its numbered
// frames. An animation called N lives in animations\N: its frames N1.bmp,
// N2.bmp, ... are numbered from 1 in decimal without leading zeros, and the
// first number that does not load ends the series; its settings are N.ini.
// The plug-in walks the series to upload textures, kelvara-check to describe
// the frames; both run this code.
#pragma once

#include <cstdint>

#include "common/platform.h"
#include "image/rgb_image.h"

namespace kelvara {

// The names the walk forms, relative to the data folder: the animations'
// folder, frame n of animation N ("N<n>.bmp") and its settings ("N.ini") in
// the animation's folder. kelvara-make writes files by these names.
inline constexpr char kAnimationsFolderName[] = "animations";
inline constexpr char kFrameFileFormat[] = "%s%d.bmp";   // name, number
inline constexpr char kSettingsFileFormat[] = "%s.ini";  // name

// Takes one frame file of a series.
class FrameSeriesVisitor {
 public:
  virtual ~FrameSeriesVisitor() = default;
  // Loads the frame file at `path`: true when it loaded and the series goes on.
  virtual bool LoadFrame(const char* path) = 0;
};

// Offers ".\animations\N\N1.bmp", "...\N2.bmp", ... to `visitor` until it
// refuses one, and returns how many it took. A path that does not fit in
// kPathCapacity characters ends the series unvisited: a cut path could name
// another file, or the same file for every number.
uint32_t WalkFrameSeries(const char* name, FrameSeriesVisitor& visitor);

// ".\animations\N\N.ini" into `path`; false (and nothing usable) when it does
// not fit.
bool FormatSettingsPath(const char* name, char (&path)[kPathCapacity]);

// The frame probe: the decoded image of `path`, or null. A null path or a file
// that cannot be opened for reading gives null silently: a missing frame file
// is how a series ends. A file that opens but does not load shows the
// loader's box.
RgbImage* LoadBitmapIfPresent(const char* path);

}  // namespace kelvara
