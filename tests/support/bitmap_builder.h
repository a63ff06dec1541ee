// Builds bitmap files byte by byte for the decoder's tests, its fuzz corpus
// and its benchmark, so each layout is spelled out where it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara::testing {

struct BitmapLayout {
  bool fileHeader = true;    // "BM" and its 14 bytes, or a bare DIB header
  uint32_t headerSize = 40;  // 12, 40, or any other value to write as the size
  int32_t width = 1;
  int32_t height = 1;
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  uint32_t clrUsed = 0;
  std::vector<uint32_t> masks;   // written after the header when not empty
  std::vector<uint8_t> palette;  // raw table bytes (4 per entry, 3 for 12-byte headers)
  std::vector<uint8_t> pixels;   // raw pixel data as stored
  int64_t offBitsOverride = -1;  // bfOffBits to write instead of the true offset
};

inline void PutLe(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline std::string BuildBitmap(const BitmapLayout& layout) {
  std::string dib;
  PutLe(&dib, layout.headerSize, 4);
  if (layout.headerSize == 12) {
    PutLe(&dib, static_cast<uint16_t>(layout.width), 2);
    PutLe(&dib, static_cast<uint16_t>(layout.height), 2);
    PutLe(&dib, layout.planes, 2);
    PutLe(&dib, layout.bitCount, 2);
  } else {
    PutLe(&dib, static_cast<uint32_t>(layout.width), 4);
    PutLe(&dib, static_cast<uint32_t>(layout.height), 4);
    PutLe(&dib, layout.planes, 2);
    PutLe(&dib, layout.bitCount, 2);
    PutLe(&dib, layout.compression, 4);
    PutLe(&dib, layout.sizeImage, 4);
    PutLe(&dib, 2835, 4);
    PutLe(&dib, 2835, 4);
    PutLe(&dib, layout.clrUsed, 4);
    PutLe(&dib, 0, 4);
    // Larger header versions: pad with zeros to the announced size.
    while (dib.size() < layout.headerSize && layout.headerSize <= 124) dib.push_back('\0');
  }
  for (uint32_t mask : layout.masks) PutLe(&dib, mask, 4);
  dib.append(layout.palette.begin(), layout.palette.end());
  std::string file;
  if (layout.fileHeader) {
    const uint64_t offBits = layout.offBitsOverride >= 0
                                 ? static_cast<uint64_t>(layout.offBitsOverride)
                                 : 14 + dib.size();
    file = "BM";
    PutLe(&file, 14 + dib.size() + layout.pixels.size(), 4);
    PutLe(&file, 0, 4);
    PutLe(&file, offBits, 4);
  }
  file += dib;
  file.append(layout.pixels.begin(), layout.pixels.end());
  return file;
}

// Joins rows of stored bytes, padding each to a multiple of 4.
inline std::vector<uint8_t> PadRows(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> out;
  for (const auto& row : rows) {
    out.insert(out.end(), row.begin(), row.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

// A colour table of `count` 4-byte entries where entry i is (blue i, green
// 255 - i, red i * 7, reserved 0), so every index has its own colour.
inline std::vector<uint8_t> RampPalette(int count) {
  std::vector<uint8_t> table;
  for (int i = 0; i < count; ++i) {
    table.push_back(static_cast<uint8_t>(i));
    table.push_back(static_cast<uint8_t>(255 - i));
    table.push_back(static_cast<uint8_t>(i * 7));
    table.push_back(0);
  }
  return table;
}

// A whole file of `width` x `height` pixels at 1, 4, 8 or 24 bits whose
// values follow a fixed pattern (palette files use RampPalette).
inline std::string PatternBitmap(int32_t width, int32_t height, uint16_t bitCount) {
  BitmapLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bitCount = bitCount;
  if (bitCount <= 8) layout.palette = RampPalette(1 << bitCount);
  const size_t rowBytes = (static_cast<size_t>(width) * bitCount + 7) / 8;
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height),
                                         std::vector<uint8_t>(rowBytes));
  for (int32_t y = 0; y < height; ++y)
    for (size_t i = 0; i < rowBytes; ++i)
      rows[static_cast<size_t>(y)][i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(y) * 17);
  layout.pixels = PadRows(rows);
  return BuildBitmap(layout);
}

inline const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace kelvara::testing
