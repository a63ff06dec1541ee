// The committed splash picture: its exact file format, and the layout of its
// frame, rule and field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kWidth = 290;
constexpr int kHeight = 98;
constexpr int kStride = 148;
constexpr uint32_t kPixelOffset = 14 + 40 + 16 * 4;

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}

class SplashPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream file(KELVARA_SPLASH_FILE, std::ios::binary);
    ASSERT_TRUE(file) << KELVARA_SPLASH_FILE;
    bytes_.assign(std::istreambuf_iterator<char>(file), {});
    ASSERT_EQ(bytes_.size(), kPixelOffset + kStride * kHeight);
  }
  // Palette index at (x, y), y counted from the top.
  int At(int x, int y) const {
    uint8_t pair = bytes_[kPixelOffset + (kHeight - 1 - y) * kStride + x / 2];
    return x % 2 == 0 ? pair >> 4 : pair & 0x0f;
  }
  std::vector<uint8_t> bytes_;
};

TEST_F(SplashPicture, HeadersDescribeA4BitBottomUpPicture) {
  EXPECT_EQ(bytes_[0], 'B');
  EXPECT_EQ(bytes_[1], 'M');
  EXPECT_EQ(U32(bytes_, 2), bytes_.size());
  EXPECT_EQ(U32(bytes_, 10), kPixelOffset);
  EXPECT_EQ(U32(bytes_, 14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(static_cast<int32_t>(U32(bytes_, 18)), kWidth);
  EXPECT_EQ(static_cast<int32_t>(U32(bytes_, 22)), kHeight);  // positive: bottom-up
  EXPECT_EQ(U16(bytes_, 26), 1);                              // planes
  EXPECT_EQ(U16(bytes_, 28), 4);                              // bits per pixel
  EXPECT_EQ(U32(bytes_, 30), 0u);                             // BI_RGB, uncompressed
  EXPECT_EQ(U32(bytes_, 34), static_cast<uint32_t>(kStride * kHeight));
  uint32_t used = U32(bytes_, 46);
  EXPECT_TRUE(used == 0 || used == 16);
}

TEST_F(SplashPicture, PaletteIsTheStandardSixteenColours) {
  const uint8_t expected[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                   {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 16; ++i) {
    size_t at = 54 + 4 * i;  // stored blue, green, red, reserved
    EXPECT_EQ(bytes_[at + 2], expected[i][0]) << "entry " << i;
    EXPECT_EQ(bytes_[at + 1], expected[i][1]) << "entry " << i;
    EXPECT_EQ(bytes_[at + 0], expected[i][2]) << "entry " << i;
    EXPECT_EQ(bytes_[at + 3], 0) << "entry " << i;
  }
}

TEST_F(SplashPicture, FrameRuleAndFieldAreWhereTheyBelong) {
  constexpr int kBlack = 0, kLightGrey = 7, kMidGrey = 8, kWhite = 15;
  for (int x = 0; x < kWidth; ++x) {
    EXPECT_EQ(At(x, 0), kBlack);
    EXPECT_EQ(At(x, kHeight - 1), kBlack);
  }
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_EQ(At(0, y), kBlack);
    EXPECT_EQ(At(kWidth - 1, y), kBlack);
  }
  for (int x = 1; x < kWidth - 1; ++x) {
    EXPECT_EQ(At(x, 1), kLightGrey);
    EXPECT_EQ(At(x, kHeight - 2), kLightGrey);
  }
  for (int y = 1; y < kHeight - 1; ++y) {
    EXPECT_EQ(At(1, y), kLightGrey);
    EXPECT_EQ(At(kWidth - 2, y), kLightGrey);
  }
  for (int x = 2; x < kWidth - 2; ++x) EXPECT_EQ(At(x, 32), kWhite) << x;

  // Only grey and white inside; the title's ink starts near (6, 6) and the
  // caption's ink ends near 6 from the right and 4 from the bottom.
  int titleLeft = kWidth, titleTop = kHeight, captionRight = 0, captionBottom = 0;
  int field = 0;
  for (int y = 2; y < kHeight - 2; ++y) {
    for (int x = 2; x < kWidth - 2; ++x) {
      int c = At(x, y);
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
