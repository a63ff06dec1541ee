// A decoded picture: packed 24-bit rows (red, green, blue), each exactly
// 3 * width bytes, in the file's row order (bottom row first for the usual
// bottom-up files). The record and its data are malloc'ed; the receiver frees
// data first, then the record.
#pragma once

#include <cstdint>

namespace kelvara {

struct RgbImage {
  int32_t width;
  int32_t height;
  uint8_t* data;
};

}  // namespace kelvara
