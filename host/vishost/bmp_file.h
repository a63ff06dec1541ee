// Uncompressed 24-bit .bmp files: what --capture writes, and what the
// end-to-end tests read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/bmp_writer.h"

namespace vishost {

// Pixels as 3 bytes each in blue, green, red order, rows without padding,
// bottom row first (the order GetDIBits gives for a positive height).
struct BgrImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// The whole file, written by the plug-in tree's one .bmp writer.
inline std::vector<uint8_t> EncodeBmp24(const BgrImage& image) {
  return kelvara::EncodeBmp24(image.width, image.height, image.pixels.data());
}

// Reads a file written by EncodeBmp24 (or any uncompressed 24-bit bottom-up
// .bmp); false, with the reason, for anything else or a file too short for
// its own header.
bool DecodeBmp24(const std::vector<uint8_t>& bytes, BgrImage* image, std::string* error);

}  // namespace vishost
