// The committed splash picture: its exact file format, and the layout of its
// frame, rule and field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kWidth = 290;
constexpr int kHeight = 98;
constexpr int kStride = 148;
constexpr uint32_t kPixelOffset = 14 + 40 + 16 * 4;
constexpr uint32_t kBlack = 0x000000, kLightGrey = 0xc0c0c0, kMidGrey = 0x808080, kWhite = 0xffffff;

class SplashPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream file(KELVARA_SPLASH_FILE, std::ios::binary);
    ASSERT_TRUE(file) << KELVARA_SPLASH_FILE;
    bytes_.assign(std::istreambuf_iterator<char>(file), {});
    ASSERT_EQ(bytes_.size(), kPixelOffset + kStride * kHeight);
  }
  uint32_t U32(size_t at) const {
    return bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 |
           static_cast<uint32_t>(bytes_[at + 3]) << 24;
  }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
  // Colour (0xRRGGBB, through the colour table) at (x, y), y from the top.
  uint32_t At(int x, int y) const {
    const uint8_t pair = bytes_[kPixelOffset + (kHeight - 1 - y) * kStride + x / 2];
    const size_t entry = 54 + 4 * (x % 2 == 0 ? pair >> 4 : pair & 0x0f);  // blue, green, red
    return bytes_[entry + 2] << 16 | bytes_[entry + 1] << 8 | bytes_[entry];
  }
  std::vector<uint8_t> bytes_;
};

TEST_F(SplashPicture, HeadersDescribeA4BitBottomUpPicture) {
  EXPECT_EQ(bytes_[0], 'B');
  EXPECT_EQ(bytes_[1], 'M');
  EXPECT_EQ(U32(2), bytes_.size());
  EXPECT_EQ(U32(10), kPixelOffset);
  EXPECT_EQ(U32(14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(static_cast<int32_t>(U32(18)), kWidth);
  EXPECT_EQ(static_cast<int32_t>(U32(22)), kHeight);  // positive: bottom-up
  EXPECT_EQ(U16(26), 1);                              // planes
  EXPECT_EQ(U16(28), 4);                              // bits per pixel
  EXPECT_EQ(U32(30), 0u);                             // BI_RGB, uncompressed
  EXPECT_EQ(U32(34), static_cast<uint32_t>(kStride * kHeight));
  EXPECT_TRUE(U32(46) == 0 || U32(46) == 16);
  // The standard 16-colour table, stored blue, green, red, reserved.
  const uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xc0c0c0, 0x808080, 0xff0000, 0x00ff00, 0xffff00,
                                 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(U32(54 + 4 * i), standard[i]) << "entry " << i;
}

TEST_F(SplashPicture, FrameRuleAndFieldAreWhereTheyBelong) {
  for (int x = 0; x < kWidth; ++x) {
    EXPECT_EQ(At(x, 0), kBlack);
    EXPECT_EQ(At(x, kHeight - 1), kBlack);
    if (x == 0 || x == kWidth - 1) continue;
    EXPECT_EQ(At(x, 1), kLightGrey);
    EXPECT_EQ(At(x, kHeight - 2), kLightGrey);
    if (x > 1 && x < kWidth - 2) {
      EXPECT_EQ(At(x, 32), kWhite) << x;
    }
  }
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_EQ(At(0, y), kBlack);
    EXPECT_EQ(At(kWidth - 1, y), kBlack);
    if (y == 0 || y == kHeight - 1) continue;
    EXPECT_EQ(At(1, y), kLightGrey);
    EXPECT_EQ(At(kWidth - 2, y), kLightGrey);
  }

  // Only grey and white inside; the title's ink starts near (6, 6) and the
  // caption's ink ends near 6 from the right and 4 from the bottom.
  int titleLeft = kWidth, titleTop = kHeight, captionRight = 0, captionBottom = 0;
  int field = 0;
  for (int y = 2; y < kHeight - 2; ++y) {
    for (int x = 2; x < kWidth - 2; ++x) {
      const uint32_t c = At(x, y);
      ASSERT_TRUE(c == kMidGrey || c == kWhite) << x << "," << y;
      if (c == kMidGrey) ++field;
      if (c != kWhite || y == 32) continue;
      if (y < 32) {
        titleLeft = std::min(titleLeft, x);
        titleTop = std::min(titleTop, y);
      } else {
        captionRight = std::max(captionRight, x);
        captionBottom = std::max(captionBottom, y);
      }
    }
  }
  EXPECT_NEAR(titleLeft, 6, 2);
  EXPECT_NEAR(titleTop, 6, 2);
  EXPECT_NEAR(kWidth - 1 - captionRight, 6, 2);
  EXPECT_NEAR(kHeight - 1 - captionBottom, 4, 2);
  EXPECT_GT(field, (kWidth - 4) * (kHeight - 4) * 3 / 4) << "the field is mostly grey";
}

}  // namespace
