// The frames of a new animation, read from its inputs: one animated GIF,
// several pictures in natural order, or one picture cut into a grid.
#pragma once

#include <string>
#include <vector>

#include "make_options.h"
#include "picture.h"

namespace kelvara::make {

struct FrameSet {
  std::vector<pictures::Picture> frames;  // composed over black, at the source's size
  std::vector<int> delaysMs;              // a GIF's delays, one per frame; else empty
  std::string source;                     // what they came from, for people
};

// Reads the inputs of `options`. False with one message in `*error` for an
// unreadable file, no frames, pictures of different sizes or a grid that
// does not divide the picture.
bool ReadFrames(const MakeOptions& options, FrameSet* frames, std::string* error);

// Natural order: runs of digits compare as numbers, so "f2" comes before
// "f10"; the rest compares character by character.
bool NaturalLess(const std::string& a, const std::string& b);

// Each side to the nearest power of two, at most 512 (a tie goes up), unless
// the options ask for a size or to keep it.
void ChooseFrameSize(const MakeOptions& options, int sourceWidth, int sourceHeight, int* width,
                     int* height);
int NearestPowerOfTwo(int side);

}  // namespace kelvara::make
