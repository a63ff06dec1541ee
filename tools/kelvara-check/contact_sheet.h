// kelvara-check preview: a contact sheet of a data folder, one row per
// listed animation (its slot, name, frame count, size and speeds) with
// evenly spaced frames drawn as the plug-in stretches them over its 4:3
// window, so an author can look instead of read.
#pragma once

#include <string>

#include "picture.h"

namespace kelvara::check {

// Frames shown per animation, at most.
constexpr int kSheetFramesPerRow = 6;
// A thumbnail: the plug-in's 640 x 480 window at a fifth.
constexpr int kThumbWidth = 128;
constexpr int kThumbHeight = 96;

// Draws the sheet of the data folder `folder`. Animations the plug-in would
// not load still get their row, saying why.
pictures::Picture DrawContactSheet(const std::string& folder);

// The frame numbers (0-based) a row shows for `count` frames: the first,
// the last and evenly spaced ones between, at most kSheetFramesPerRow.
std::vector<int> SheetFrameIndices(int count);

// `kelvara-check preview FOLDER OUT.png`; returns the exit status.
int RunPreview(const std::string& folder, const std::string& pngPath);

}  // namespace kelvara::check
