/*
 * Pixel operations on RGB and RGBA pictures stored top row first: composing alpha over black,
 * cutting rectangles, resampling through stb_image_resize, clipped fills and copies, and text
 * drawn with stb_easy_font. DrawText turns each quad of the font into a FillRect call, so text is
 * clipped the same way fills are, while Blit clips pixel by pixel. Cut and Scale write into
 * freshly sized pictures and leave the input untouched.
 */
#include "picture.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_easy_font.h>
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kelvara::pictures {

Picture ComposeOverBlack(const RgbaPicture& picture) {
  Picture out(picture.width, picture.height);
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  for (size_t i = 0; i < pixels; ++i) {
    // Straight alpha times colour, rounded to the nearest value: colour 200 at alpha 128 gives
    // (25600 + 127) / 255 = 100.
    const unsigned alpha = picture.rgba[4 * i + 3];
    for (int c = 0; c < 3; ++c)
      out.rgb[3 * i + c] = static_cast<uint8_t>((picture.rgba[4 * i + c] * alpha + 127) / 255);
  }
  return out;
}

RgbaPicture Cut(const RgbaPicture& picture, int x, int y, int width, int height) {
  RgbaPicture out;
  out.width = width;
  out.height = height;
  // Whole rows are copied from row y + row of the source, starting at column x, with no clipping,
  // so the rectangle must lie inside `picture`.
  out.rgba.resize(static_cast<size_t>(4) * width * height);
  for (int row = 0; row < height; ++row)
    std::memcpy(out.rgba.data() + static_cast<size_t>(4) * width * row,
                picture.rgba.data() + 4 * (static_cast<size_t>(y + row) * picture.width + x),
                static_cast<size_t>(4) * width);
  return out;
}

Picture Scale(const Picture& picture, int width, int height) {
  // The same size returns a plain copy, with no filtering.
  if (width == picture.width && height == picture.height) return picture;
  Picture out(width, height);
  // A stride of 0 lets stb take packed rows of 3 * width; the sRGB variant filters in linear
  // light, with three channels and no alpha.
  stbir_resize_uint8_srgb(picture.rgb.data(), picture.width, picture.height, 0, out.rgb.data(),
                          width, height, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0);
  return out;
}

void FillRect(Picture* picture, int x, int y, int width, int height, const uint8_t rgb[3]) {
  // A rectangle at x = -5 with width 10 covers columns 0 to 4; a width or height of zero or less
  // leaves x1 <= x0 or y1 <= y0, and nothing is drawn.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, picture->width), y1 = std::min(y + height, picture->height);
  for (int row = y0; row < y1; ++row)
    for (int column = x0; column < x1; ++column) std::memcpy(picture->At(column, row), rgb, 3);
}

void Blit(const Picture& source, Picture* target, int x, int y) {
  for (int row = 0; row < source.height; ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= target->height) continue;
    for (int column = 0; column < source.width; ++column) {
      const int tx = x + column;
      if (tx >= 0 && tx < target->width) std::memcpy(target->At(tx, ty), source.At(column, row), 3);
    }
  }
}

void DrawText(Picture* picture, int x, int y, const std::string& text, int scale,
              const uint8_t rgb[3]) {
  // The font gives its letters as axis-aligned quads of four vertices, each
  // vertex x, y, z as floats and four colour bytes: 16 bytes.
  std::vector<char> quads(text.size() * 300 + 1000);
  // The stb function takes a non-const char*, hence the copy.
  std::string copy = text;
  const int count =
      stb_easy_font_print(0, 0, copy.data(), nullptr, quads.data(), static_cast<int>(quads.size()));
  for (int q = 0; q < count; ++q) {
    float corner[2][2];
    // Each quad is 64 bytes, four vertices of 16; x and y are the first 8 bytes of a vertex, and
    // the third vertex starts at byte 32.
    std::memcpy(corner[0], quads.data() + q * 64, 8);       // first vertex
    std::memcpy(corner[1], quads.data() + q * 64 + 32, 8);  // third, opposite
    // Min and max over two opposite corners give the box in font units, whatever order the
    // vertices run in.
    const int left = static_cast<int>(std::min(corner[0][0], corner[1][0]));
    const int top = static_cast<int>(std::min(corner[0][1], corner[1][1]));
    const int right = static_cast<int>(std::max(corner[0][0], corner[1][0]));
    const int bottom = static_cast<int>(std::max(corner[0][1], corner[1][1]));
    // Position and size are both scaled so a letter's pixels stay adjacent: at scale 2, a quad
    // from left 3 with width 1 fills x + 6 up to x + 8.
    FillRect(picture, x + left * scale, y + top * scale, (right - left) * scale,
             (bottom - top) * scale, rgb);
  }
}

int TextWidth(const std::string& text) {
  std::string copy = text;
  return stb_easy_font_width(copy.data());
}

}  // namespace kelvara::pictures
