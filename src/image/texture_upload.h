// One frame file to one mip-mapped GL texture.
#pragma once

#include <cstdint>

namespace kelvara {

// Decodes `path` through the frame probe (LoadBitmapIfPresent) and builds its texture with the full
// mipmap chain: the new texture name goes into `*cell` and the texture stays bound. Returns 1, or 0
// when no image came back (then no GL call is made and the cell is
// untouched). A GL context must be current.
int32_t LoadFrameTexture(const char* path, uint32_t* cell);

}  // namespace kelvara
