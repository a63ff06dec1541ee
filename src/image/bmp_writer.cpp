/*
 * Builds a complete 24-bit uncompressed .bmp file in memory. It sizes the file from the padded row
 * length, writes both little-endian headers through two small byte-writing helpers, then copies
 * each unpadded input row into its padded place.
 */
#include "image/bmp_writer.h"

#include <algorithm>

namespace kelvara {

std::vector<uint8_t> EncodeBmp24(int width, int height, const uint8_t* bgr) {
  const size_t stride = static_cast<size_t>(std::max(width, 0)) * 3;
  // Rounds up to a multiple of 4: width 5 gives stride 15 and rowBytes 16, and the zero-filled
  // vector supplies the padding byte.
  const size_t rowBytes = (stride + 3) & ~static_cast<size_t>(3);
  const size_t rows = static_cast<size_t>(std::max(height, 0));
  const uint32_t offset = 14 + 40;
  const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes * rows);
  std::vector<uint8_t> file(offset + pixelBytes, 0);
  auto put16 = [&](size_t at, uint32_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  auto put32 = [&](size_t at, uint32_t value) {
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, offset + pixelBytes);
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));  // positive: bottom row first
  put16(26, 1);
  put16(28, 24);
  put32(30, 0);  // uncompressed
  put32(34, pixelBytes);
  put32(38, 2835);  // 72 dots per inch
  put32(42, 2835);
  for (size_t row = 0; row < rows; ++row)
    std::copy(bgr + row * stride, bgr + (row + 1) * stride, file.begin() + offset + row * rowBytes);
  return file;
}

}  // namespace kelvara
