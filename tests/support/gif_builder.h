// Animated GIF files for tests, written byte by byte so every frame's
// colours, delay and transparency are known exactly. The image data is
// "uncompressed" LZW: literal codes only, with a clear code often enough
// that the code size never grows, which every decoder must accept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvara::testing {

struct GifFrameSpec {
  int delayCs = 10;              // hundredths of a second
  std::vector<uint8_t> indices;  // width * height palette indices, top row first
  int transparentIndex = -1;     // -1: none
};

inline std::string BuildGif(int width, int height,
                            const std::vector<std::array<uint8_t, 3>>& palette,
                            const std::vector<GifFrameSpec>& frames) {
  std::string out = "GIF89a";
  auto put16 = [&](int value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
  };
  put16(width);
  put16(height);
  out += static_cast<char>(0xF6);  // global table of 128 entries, 8-bit colour
  out += '\0';                     // background index
  out += '\0';                     // aspect
  for (int i = 0; i < 128; ++i)
    for (int c = 0; c < 3; ++c)
      out += static_cast<char>(i < static_cast<int>(palette.size()) ? palette[i][c] : 0);
  for (const GifFrameSpec& frame : frames) {
    const bool transparent = frame.transparentIndex >= 0;
    out += "\x21\xF9\x04";
    out += static_cast<char>((1 << 2) | (transparent ? 1 : 0));  // keep the frame
    put16(frame.delayCs);
    out += static_cast<char>(transparent ? frame.transparentIndex : 0);
    out += '\0';
    out += '\x2C';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    out += '\0';
    out += '\x07';  // minimum code size: codes start at 8 bits
    std::string data;
    uint32_t bits = 0;
    int bitCount = 0;
    auto code = [&](int value) {
      bits |= static_cast<uint32_t>(value) << bitCount;
      bitCount += 8;
      while (bitCount >= 8) {
        data += static_cast<char>(bits & 0xff);
        bits >>= 8;
        bitCount -= 8;
      }
    };
    const int clear = 128, end = 129;
    for (size_t i = 0; i < frame.indices.size(); ++i) {
      if (i % 100 == 0) code(clear);
      code(frame.indices[i]);
    }
    code(end);
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t length = std::min<size_t>(255, data.size() - at);
      out += static_cast<char>(length);
      out += data.substr(at, length);
    }
    out += '\0';
  }
  out += '\x3B';
  return out;
}

// A frame of one colour.
inline GifFrameSpec SolidGifFrame(int width, int height, uint8_t index, int delayCs) {
  GifFrameSpec frame;
  frame.delayCs = delayCs;
  frame.indices.assign(static_cast<size_t>(width) * height, index);
  return frame;
}

}  // namespace kelvara::testing
