// Pictures as the authoring tools handle them: 8-bit RGB or RGBA pixels,
// rows packed, the top row first (as image files and screens show them; the
// plug-in's own images start at the bottom row).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara::pictures {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 * width * height bytes

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(3) * w * h, 0) {}
  uint8_t* At(int x, int y) { return rgb.data() + 3 * (static_cast<size_t>(y) * width + x); }
  const uint8_t* At(int x, int y) const {
    return rgb.data() + 3 * (static_cast<size_t>(y) * width + x);
  }
};

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // 4 * width * height bytes, straight alpha
};

// Every pixel composed over black: colour times alpha. Fully transparent
// pixels become black, half transparent ones half as bright.
Picture ComposeOverBlack(const RgbaPicture& picture);

// The rectangle at (x, y) of the given size, which must lie inside.
RgbaPicture Cut(const RgbaPicture& picture, int x, int y, int width, int height);

// Resamples to width x height with a proper filter (Mitchell when shrinking,
// Catmull-Rom when enlarging, in linear light). The same size is a copy.
Picture Scale(const Picture& picture, int width, int height);

// Fills the rectangle, clipped to the picture.
void FillRect(Picture* picture, int x, int y, int width, int height, const uint8_t rgb[3]);

// Copies `source` into `target` with its top left corner at (x, y), clipped.
void Blit(const Picture& source, Picture* target, int x, int y);

// Draws `text` in a small built-in font, each font pixel `scale` pixels
// wide, the top left corner at (x, y). TextWidth and kTextHeight give the
// extent at scale 1.
void DrawText(Picture* picture, int x, int y, const std::string& text, int scale,
              const uint8_t rgb[3]);
int TextWidth(const std::string& text);
constexpr int kTextHeight = 12;

}  // namespace kelvara::pictures
