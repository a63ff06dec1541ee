// Test data for the animation set under Wine: small 24-bit bitmaps and a data
// folder made the current directory, since every path the set uses is ".\...".
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "support/test_support.h"

namespace kelvara::testing {

struct Rgb {
  uint8_t r, g, b;
};

// A bottom-up 24-bit BMP, `width` x `height`, whose lower half is `bottom`
// and upper half `top` (one colour when they are equal).
inline std::string Bitmap(int width, int height, Rgb bottom, Rgb top) {
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t pixels = static_cast<uint32_t>(stride * height);
  std::string bytes(54 + pixels, '\0');
  auto put16 = [&](size_t at, uint32_t v) {
    bytes[at] = static_cast<char>(v & 0xff);
    bytes[at + 1] = static_cast<char>((v >> 8) & 0xff);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xffff);
    put16(at + 2, v >> 16);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + pixels);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, pixels);
  for (int y = 0; y < height; ++y) {
    const Rgb c = y < height / 2 ? bottom : top;
    for (int x = 0; x < width; ++x) {
      const size_t at = 54 + static_cast<size_t>(y * stride + x * 3);
      bytes[at] = static_cast<char>(c.b);
      bytes[at + 1] = static_cast<char>(c.g);
      bytes[at + 2] = static_cast<char>(c.r);
    }
  }
  return bytes;
}

inline std::string SolidBitmap(Rgb colour) {
  return Bitmap(8, 8, colour, colour);
}

// A temporary data folder that is the current directory while it lives.
class DataFolder {
 public:
  DataFolder() {
    GetCurrentDirectoryA(MAX_PATH, previous_);
    SetCurrentDirectoryA(folder_.path().c_str());
  }
  ~DataFolder() { SetCurrentDirectoryA(previous_); }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  void Write(const std::string& relative, const std::string& bytes) const {
    folder_.Write(relative, bytes);
  }
  // animations\<name>\<name><n>.bmp
  void Frame(const std::string& name, int number, const std::string& bytes) const {
    Write("animations/" + name + "/" + name + std::to_string(number) + ".bmp", bytes);
  }
  void Settings(const std::string& animationLines) const {
    Write("settings.ini", "[Animations]\r\n" + animationLines);
  }

 private:
  char previous_[MAX_PATH];
  TempFolder folder_;  // destroyed after the directory is left
};

}  // namespace kelvara::testing
