/*
 * Reads an uncompressed 24-bit .bmp into a BgrImage: DescribeBitmap checks the header fields, then
 * each row is copied without its padding.
 */
#include "bmp_file.h"

#include <algorithm>

#include "image/bitmap_loader.h"

namespace vishost {

bool DecodeBmp24(const std::vector<uint8_t>& bytes, BgrImage* image, std::string* error) {
  // The plug-in's own header reader checks every field against the bytes
  // present; the rows must then all be there too.
  kelvara::BitmapDescription file;
  // The 'BM' file header is required in addition to what DescribeBitmap accepts.
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M' ||
      kelvara::DescribeBitmap(bytes.data(), bytes.size(), &file) != kelvara::BitmapStatus::kOk) {
    *error = "not a .bmp file";
    return false;
  }
  if (file.bitCount != 24 || file.compression != kelvara::kBiRgb) {
    *error = "not an uncompressed 24-bit .bmp";
    return false;
  }
  const int32_t width = file.width, height = file.height;
  // Top-down files, with a negative height, are refused here.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    *error = "unsupported size";
    return false;
  }
  size_t stride = static_cast<size_t>(width) * 3;
  // Rows pad to 4 bytes: width 5 gives stride 15 and rowBytes 16.
  size_t rowBytes = (stride + 3) & ~static_cast<size_t>(3);
  // Dividing avoids overflow in rowBytes times height.
  if (file.pixelBytes / rowBytes < static_cast<size_t>(height)) {
    *error = "file shorter than its pixel rows";
    return false;
  }
  image->width = width;
  image->height = height;
  image->pixels.resize(stride * height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* source = file.pixels + row * rowBytes;
    std::copy(source, source + stride, image->pixels.begin() + row * stride);
  }
  return true;
}

}  // namespace vishost
