// Our own conversion of a bitmap file's pixels to packed 24-bit RGB rows:
// 1-, 4- and 8-bit colour-table indices, 16- and 32-bit pixels with their
// masks, 24-bit blue-green-red, and run-length-encoded 4- and 8-bit data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/bitmap_loader.h"

namespace kelvara {

// Number of rows of the picture (|height|).
uint32_t BitmapRowCount(const BitmapDescription& description);

// Whether the layout is one the conversion handles and the file holds every
// uncompressed row it announces: kConversionError if not, kOutOfMemory when
// the packed block (3 x width x rows bytes) would not fit in 32 bits.
BitmapStatus CheckBitmapLayout(const BitmapDescription& description);

// Fills `out`, 3 x width x rows bytes, with the picture: red, green, blue per
// pixel, rows of exactly 3 x width bytes, the bottom row first whatever the
// file's own row order. Pixels that run-length data leaves out are black.
// Call only after CheckBitmapLayout said kOk; run-length data that ends early
// still fails with kConversionError.
BitmapStatus ConvertBitmapPixels(const BitmapDescription& description, uint8_t* out);

}  // namespace kelvara
