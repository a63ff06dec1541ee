// One frame file to one mip-mapped GL texture.
#pragma once

#include <cstdint>

#include "image/rgb_image.h"

namespace kelvara {

// The decoded image of `path`, or null. A null path or a file that cannot be
// opened for reading gives null silently: a missing frame file is how a frame
// series ends. A file that opens but does not decode shows the loader's box.
RgbImage* LoadBitmapIfPresent(const char* path);

// Decodes `path` and builds its texture with the full mipmap chain: the new
// texture name goes into `*cell` and the texture stays bound. Returns 1, or 0
// when no image came back (then no GL call is made and the cell is
// untouched). A GL context must be current.
int32_t LoadFrameTexture(const char* path, uint32_t* cell);

}  // namespace kelvara
