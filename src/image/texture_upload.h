// One frame file to one mip-mapped GL texture.
#pragma once

#include <cstdint>

namespace kelvara {

// LoadFrameTexture's result when the image decoded but GL or the mipmap
// builder could not make a texture of it (the same value as the frame
// sources' kTextureFailed).
constexpr int32_t kTextureUploadFailed = -1;

// Decodes `path` through the frame probe (LoadBitmapIfPresent) and builds its texture with the full
// mipmap chain: the new texture name goes into `*cell` and the texture stays bound. Returns 1, or 0
// when no image came back (then no GL call is made and the cell is
// untouched), or kTextureUploadFailed when the mipmap builder or GL reported
// a failure: then the texture is deleted, the cell is untouched and the
// last-error text names the frame, its size and the reason. A GL context must
// be current.
int32_t LoadFrameTexture(const char* path, uint32_t* cell);

}  // namespace kelvara
