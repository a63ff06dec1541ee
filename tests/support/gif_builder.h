// Animated GIF files for tests, written byte by byte so every frame's
// colours, delay and transparency are known exactly. BuildGif writes
// "uncompressed" LZW: literal codes only, with a clear code often enough
// that the code size never grows, which every decoder must accept.
// BuildGifFile writes every field as asked, with real LZW (EncodeLzw) whose
// oddities can be chosen, or image data given code by code (PackCodes), so
// that the format's corner cases and damage can be made on purpose.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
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

using GifPalette = std::vector<std::array<uint8_t, 3>>;

struct LzwOptions {
  bool leadingClear = true;   // false: the data starts without a clear code
  bool clearWhenFull = true;  // false: a full table goes on unchanged ("deferred clear")
  bool endCode = true;        // false: the data ends without the end code
};

// Writes codes least significant bit first, each with its own width.
class GifBitWriter {
 public:
  void Put(int code, int bits) {
    buffer_ |= static_cast<uint32_t>(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      out_ += static_cast<char>(buffer_ & 0xff);
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  std::string Finish() {
    if (count_ > 0) out_ += static_cast<char>(buffer_ & 0xff);
    buffer_ = 0;
    count_ = 0;
    return out_;
  }

 private:
  std::string out_;
  uint32_t buffer_ = 0;
  int count_ = 0;
};

// GIF LZW of `indices` with a dictionary, as encoders write it, tracking the
// code width exactly as a decoder does (a decoder's table is one entry
// behind the encoder's).
inline std::string EncodeLzw(const std::vector<uint8_t>& indices, int minimumCodeSize,
                             LzwOptions options = {}) {
  const int clear = 1 << minimumCodeSize, end = clear + 1;
  GifBitWriter writer;
  int width = minimumCodeSize + 1, decoderNext = clear + 2;
  bool first = true;
  auto put = [&](int code) {
    writer.Put(code, width);
    if (code == clear) {
      width = minimumCodeSize + 1;
      decoderNext = clear + 2;
      first = true;
    } else if (code != end) {
      if (!first && decoderNext < 4096 && ++decoderNext == (1 << width) && width < 12) ++width;
      first = false;
    }
  };
  std::unordered_map<uint32_t, int> table;
  int next = clear + 2;
  if (options.leadingClear) put(clear);
  int string = -1;
  for (uint8_t index : indices) {
    if (string < 0) {
      string = index;
      continue;
    }
    const uint32_t key = (static_cast<uint32_t>(string) << 8) | index;
    const auto found = table.find(key);
    if (found != table.end()) {
      string = found->second;
      continue;
    }
    put(string);
    if (next < 4096) table[key] = next++;
    if (next == 4096 && options.clearWhenFull) {
      put(clear);
      table.clear();
      next = clear + 2;
    }
    string = index;
  }
  if (string >= 0) put(string);
  if (options.endCode) put(end);
  return writer.Finish();
}

// Image data given code by code, each with the width given: for data no
// encoder writes (codes not yet defined, a table grown past what it holds).
inline std::string PackCodes(const std::vector<std::pair<int, int>>& codesAndWidths) {
  GifBitWriter writer;
  for (const auto& code : codesAndWidths) writer.Put(code.first, code.second);
  return writer.Finish();
}

struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width * height, top row first, in display order
  bool control = true;           // false: no Graphic Control Extension
  int disposal = 0;
  int transparentIndex = -1;  // -1: none
  int delayCs = 10;
  GifPalette localPalette;  // empty: none; else 2, 4, ... 256 entries
  bool interlaced = false;  // the rows are stored in the four passes
  int minimumCodeSize = 8;
  LzwOptions lzw;
  std::string data;  // when not empty, the image data as it is, instead of `indices`
};

struct GifFile {
  int width = 0, height = 0;
  GifPalette globalPalette;  // empty: none; else 2, 4, ... 256 entries
  int backgroundIndex = 0;
  bool loop = true;  // a NETSCAPE2.0 block
  std::vector<GifImage> images;
  bool trailer = true;
};

inline std::string BuildGifFile(const GifFile& file) {
  std::string out = "GIF89a";
  auto put16 = [&](int value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
  };
  auto tableBits = [](size_t entries) {
    int bits = 0;
    while ((size_t{2} << bits) < entries) ++bits;
    return bits;
  };
  auto putPalette = [&](const GifPalette& palette) {
    for (const auto& colour : palette)
      for (uint8_t channel : colour) out += static_cast<char>(channel);
  };
  auto putSubBlocks = [&](const std::string& data) {
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t length = std::min<size_t>(255, data.size() - at);
      out += static_cast<char>(length);
      out += data.substr(at, length);
    }
    out += '\0';
  };
  put16(file.width);
  put16(file.height);
  out += static_cast<char>(
      file.globalPalette.empty() ? 0x70 : 0xF0 | tableBits(file.globalPalette.size()));
  out += static_cast<char>(file.backgroundIndex);
  out += '\0';
  putPalette(file.globalPalette);
  if (file.loop) {
    out += "\x21\xFF\x0BNETSCAPE2.0";
    out += std::string("\x03\x01\x00\x00\x00", 5);
  }
  for (const GifImage& image : file.images) {
    if (image.control) {
      const bool transparent = image.transparentIndex >= 0;
      out += "\x21\xF9\x04";
      out += static_cast<char>((image.disposal << 2) | (transparent ? 1 : 0));
      put16(image.delayCs);
      out += static_cast<char>(transparent ? image.transparentIndex : 0);
      out += '\0';
    }
    out += '\x2C';
    put16(image.left);
    put16(image.top);
    put16(image.width);
    put16(image.height);
    out += static_cast<char>(
        (image.localPalette.empty() ? 0 : 0x80 | tableBits(image.localPalette.size())) |
        (image.interlaced ? 0x40 : 0));
    putPalette(image.localPalette);
    out += static_cast<char>(image.minimumCodeSize);
    if (!image.data.empty()) {
      putSubBlocks(image.data);
      continue;
    }
    std::vector<uint8_t> stored = image.indices;
    if (image.interlaced) {
      stored.clear();
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < image.height; y += step[pass])
          stored.insert(stored.end(), image.indices.begin() + static_cast<size_t>(y) * image.width,
                        image.indices.begin() + static_cast<size_t>(y + 1) * image.width);
    }
    putSubBlocks(EncodeLzw(stored, image.minimumCodeSize, image.lzw));
  }
  if (file.trailer) out += '\x3B';
  return out;
}

// An image of `width` x `height` at (left, top) filled by `pick(x, y)`.
template <typename Pick>
GifImage MakeGifImage(int left, int top, int width, int height, Pick pick) {
  GifImage image;
  image.left = left;
  image.top = top;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.indices.push_back(static_cast<uint8_t>(pick(x, y)));
  return image;
}

}  // namespace kelvara::testing
