#include "bmp_file.h"

#include <algorithm>

namespace vishost {

namespace {

void Put16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

uint32_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8);
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return Get16(b, at) | (Get16(b, at + 2) << 16);
}

constexpr uint32_t kHeaderBytes = 14 + 40;

}  // namespace

std::vector<uint8_t> EncodeBmp24(const BgrImage& image) {
  uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  uint32_t dataBytes = rowBytes * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + dataBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(&out, kHeaderBytes + dataBytes);
  Put32(&out, 0);
  Put32(&out, kHeaderBytes);
  Put32(&out, 40);
  Put32(&out, static_cast<uint32_t>(image.width));
  Put32(&out, static_cast<uint32_t>(image.height));
  Put16(&out, 1);
  Put16(&out, 24);
  Put32(&out, 0);  // BI_RGB
  Put32(&out, dataBytes);
  Put32(&out, 2835);  // 72 dots per inch
  Put32(&out, 2835);
  Put32(&out, 0);
  Put32(&out, 0);
  size_t stride = static_cast<size_t>(image.width) * 3;
  for (int row = 0; row < image.height; ++row) {
    const uint8_t* source = image.pixels.data() + row * stride;
    out.insert(out.end(), source, source + stride);
    out.resize(out.size() + (rowBytes - stride), 0);
  }
  return out;
}

bool DecodeBmp24(const std::vector<uint8_t>& bytes, BgrImage* image, std::string* error) {
  if (bytes.size() < kHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') {
    *error = "not a .bmp file";
    return false;
  }
  uint32_t offset = Get32(bytes, 10);
  int32_t width = static_cast<int32_t>(Get32(bytes, 18));
  int32_t height = static_cast<int32_t>(Get32(bytes, 22));
  if (Get32(bytes, 14) < 40 || Get16(bytes, 28) != 24 || Get32(bytes, 30) != 0) {
    *error = "not an uncompressed 24-bit .bmp";
    return false;
  }
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    *error = "unsupported size";
    return false;
  }
  size_t stride = static_cast<size_t>(width) * 3;
  size_t rowBytes = (stride + 3) & ~static_cast<size_t>(3);
  if (offset > bytes.size() || (bytes.size() - offset) / rowBytes < static_cast<size_t>(height)) {
    *error = "file shorter than its pixel rows";
    return false;
  }
  image->width = width;
  image->height = height;
  image->pixels.resize(stride * height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* source = bytes.data() + offset + row * rowBytes;
    std::copy(source, source + stride, image->pixels.begin() + row * stride);
  }
  return true;
}

}  // namespace vishost
