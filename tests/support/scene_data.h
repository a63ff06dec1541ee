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

// A bottom-up 24-bit 8 x 8 BMP whose lower half is `bottom` and upper half
// `top`.
inline std::string Bitmap(Rgb bottom, Rgb top) {
  std::string bytes(54 + 8 * 8 * 3, '\0');
  auto put32 = [&bytes](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  put32(10, 54);              // pixel offset
  put32(14, 40);              // info header size
  put32(18, 8);               // width
  put32(22, 8);               // height, bottom-up
  put32(26, 1 | (24 << 16));  // one plane, 24 bits per pixel
  for (int y = 0; y < 8; ++y) {
    const Rgb c = y < 4 ? bottom : top;
    for (int x = 0; x < 8; ++x) {
      const size_t at = 54 + static_cast<size_t>((y * 8 + x) * 3);
      bytes[at] = static_cast<char>(c.b);
      bytes[at + 1] = static_cast<char>(c.g);
      bytes[at + 2] = static_cast<char>(c.r);
    }
  }
  return bytes;
}

inline std::string SolidBitmap(Rgb colour) {
  return Bitmap(colour, colour);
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
