// The one .bmp writer: its headers field by field, the row padding, and the
// plug-in's own decoder reading back every pixel it wrote.
#include <gtest/gtest.h>

#include <vector>

#include "image/bitmap_loader.h"
#include "image/bmp_writer.h"

namespace kelvara {
namespace {

uint32_t Field(const std::vector<uint8_t>& file, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file[at + i];
  return value;
}

TEST(BmpWriter, WritesTheHeadersAndPadsEachRowToFourBytes) {
  // 3 x 2 pixels: 9 bytes a row, padded to 12.
  std::vector<uint8_t> bgr;
  for (int i = 0; i < 18; ++i) bgr.push_back(static_cast<uint8_t>(10 + i));
  const std::vector<uint8_t> file = EncodeBmp24(3, 2, bgr.data());
  ASSERT_EQ(file.size(), 54u + 2 * 12);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  const struct {
    size_t at;
    int bytes;
    uint32_t value;
  } fields[] = {{2, 4, 78},    {6, 4, 0},     {10, 4, 54}, {14, 4, 40}, {18, 4, 3},
                {22, 4, 2},    {26, 2, 1},    {28, 2, 24}, {30, 4, 0},  {34, 4, 24},
                {38, 4, 2835}, {42, 4, 2835}, {46, 4, 0},  {50, 4, 0}};
  for (const auto& field : fields)
    EXPECT_EQ(Field(file, field.at, field.bytes), field.value) << "offset " << field.at;
  const std::vector<uint8_t> rows(file.begin() + 54, file.end());
  const std::vector<uint8_t> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0,
                                         19, 20, 21, 22, 23, 24, 25, 26, 27, 0, 0, 0};
  EXPECT_EQ(rows, expected);
}

TEST(BmpWriter, ThePluginsDecoderReadsBackEveryPixel) {
  for (int width : {1, 2, 3, 4, 5, 64}) {
    SCOPED_TRACE(width);
    const int height = 3;
    std::vector<uint8_t> bgr;
    for (int i = 0; i < 3 * width * height; ++i) bgr.push_back(static_cast<uint8_t>(i * 37 + 5));
    const std::vector<uint8_t> file = EncodeBmp24(width, height, bgr.data());
    RgbImage* image = nullptr;
    ASSERT_EQ(DecodeBitmap(file.data(), file.size(), &image), BitmapStatus::kOk);
    ASSERT_EQ(image->width, width);
    ASSERT_EQ(image->height, height);
    // Same rows in the same order; red and blue change places.
    for (int i = 0; i < width * height; ++i) {
      EXPECT_EQ(image->data[3 * i], bgr[3 * i + 2]);
      EXPECT_EQ(image->data[3 * i + 1], bgr[3 * i + 1]);
      EXPECT_EQ(image->data[3 * i + 2], bgr[3 * i]);
    }
    FreeRgbImage(image);
  }
}

}  // namespace
}  // namespace kelvara
