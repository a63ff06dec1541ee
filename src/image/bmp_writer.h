// The one .bmp writer: kelvara-make's frames, the host's window captures and
// the test fixtures all write the file the plug-in's loader reads.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvara {

// The whole file: BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER (24 bits per
// pixel, uncompressed, 72 dots per inch), then the rows bottom to top, each
// padded to a multiple of 4 bytes. `bgr` holds width x height pixels of 3
// bytes in blue, green, red order, rows unpadded and bottom row first, as
// the file stores them and GetDIBits gives them.
std::vector<uint8_t> EncodeBmp24(int width, int height, const uint8_t* bgr);

}  // namespace kelvara
