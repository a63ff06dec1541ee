// The decoder on bitmap files built in memory: layouts, row order, colour
// tables, and the status of every file it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "support/bitmap_builder.h"
#include "image/bitmap_loader.h"

namespace kelvara {
namespace {

using testing::BitmapLayout;
using testing::BuildBitmap;
using testing::Bytes;
using testing::PadRows;
using testing::RampPalette;
using Pixels = std::vector<uint8_t>;

struct Decoded {
  BitmapStatus status = BitmapStatus::kOk;
  int32_t width = 0;
  int32_t height = 0;
  Pixels data;
};

Decoded Decode(const std::string& file) {
  RgbImage* image = reinterpret_cast<RgbImage*>(1);
  Decoded result;
  result.status = DecodeBitmap(Bytes(file), file.size(), &image);
  if (result.status != BitmapStatus::kOk) {
    EXPECT_EQ(image, nullptr);
    return result;
  }
  result.width = image->width;
  result.height = image->height;
  result.data.assign(image->data, image->data + 3 * image->width * image->height);
  FreeRgbImage(image);
  return result;
}

BitmapStatus DecodeStatus(const BitmapLayout& layout) {
  return Decode(BuildBitmap(layout)).status;
}

// The pixels of a file that must decode.
Pixels DecodeOk(const BitmapLayout& layout) {
  Decoded image = Decode(BuildBitmap(layout));
  EXPECT_EQ(image.status, BitmapStatus::kOk);
  return image.data;
}

constexpr int kBlack = -1;

// RampPalette's entries as the image holds them, one after the other.
Pixels Ramp(std::initializer_list<int> indices) {
  Pixels out;
  for (int i : indices) {
    if (i == kBlack)
      out.insert(out.end(), {0, 0, 0});
    else
      out.insert(out.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i)});
  }
  return out;
}

// A file with a file header; palette layouts get a full RampPalette.
BitmapLayout Layout(int32_t width, int32_t height, uint16_t bitCount, Pixels pixels) {
  BitmapLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bitCount = bitCount;
  if (bitCount <= 8) layout.palette = RampPalette(1 << bitCount);
  layout.pixels = std::move(pixels);
  return layout;
}

TEST(BitmapDecode, TwentyFourBitRowsArePackedSwappedAndKeepFileOrder) {
  // Width 3: 9 pixel bytes and 3 bytes of padding per stored row. The first
  // stored row (the picture's bottom row) comes first.
  Decoded image = Decode(
      BuildBitmap(Layout(3, 2, 24, {0x11, 0x22, 0x33, 1,  2,  3,  4,  5,  6,  0xee, 0xee, 0xee,
                                    7,    8,    9,    10, 11, 12, 13, 14, 15, 0xee, 0xee, 0xee})));
  ASSERT_EQ(image.status, BitmapStatus::kOk);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.data,
            (Pixels{0x33, 0x22, 0x11, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13}));

  // Widths around the four-pixel fast path, each pixel distinct.
  for (int32_t width : {1, 2, 4, 5, 6, 7, 8, 9, 11, 13, 16, 31}) {
    std::vector<Pixels> rows(2);
    Pixels expected;
    for (size_t y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t b = static_cast<uint8_t>(x * 3 + y * 100), g = b + 1, r = b + 2;
        rows[y].insert(rows[y].end(), {b, g, r});
        expected.insert(expected.end(), {r, g, b});
      }
    EXPECT_EQ(DecodeOk(Layout(width, 2, 24, PadRows(rows))), expected) << "width " << width;
  }

  // Top-down files are turned over: the bottom row still comes first.
  image = Decode(BuildBitmap(Layout(1, -3, 24, PadRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}))));
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.data, (Pixels{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(BitmapDecode, ColourTablesAndWhereThePixelsStart) {
  EXPECT_EQ(DecodeOk(Layout(5, 2, 4, PadRows({{0x12, 0x34, 0x5f}, {0xab, 0xcd, 0xe0}}))),
            Ramp({1, 2, 3, 4, 5, 10, 11, 12, 13, 14}));
  EXPECT_EQ(DecodeOk(Layout(11, 1, 1, PadRows({{0xa5, 0xc0}}))),
            Ramp({1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0}));

  // Bare headers: the pixels follow the table directly, so a wrong table size
  // would read the wrong bytes as pixels.
  BitmapLayout layout = Layout(3, 1, 8, PadRows({{0, 5, 255}}));
  layout.fileHeader = false;
  EXPECT_EQ(DecodeOk(layout), Ramp({0, 5, 255}));
  layout.clrUsed = 20;
  layout.palette = RampPalette(20);
  layout.pixels = PadRows({{19, 3, 25}});
  EXPECT_EQ(DecodeOk(layout), Ramp({19, 3, kBlack}));  // 25 is past the table

  // The table of a 24-bit file is skipped.
  layout = Layout(1, 1, 24, PadRows({{1, 2, 3}}));
  layout.fileHeader = false;
  layout.clrUsed = 2;
  layout.palette = RampPalette(2);
  EXPECT_EQ(DecodeOk(layout), (Pixels{3, 2, 1}));

  // With a file header, its offset field places the pixels.
  layout = Layout(1, 1, 24, {0xaa, 0xbb, 0xcc, 0xdd, 1, 2, 3, 0});
  layout.offBitsOverride = 14 + 40 + 4;
  EXPECT_EQ(DecodeOk(layout), (Pixels{3, 2, 1}));
}

TEST(BitmapDecode, CoreHeaderWidensItsThreeByteTableAndHasUnsignedSizes) {
  BitmapLayout layout = Layout(2, 1, 4, PadRows({{0x0f}}));
  layout.fileHeader = false;
  layout.headerSize = 12;
  layout.palette.clear();
  for (int i = 0; i < 16; ++i)
    layout.palette.insert(layout.palette.end(), {uint8_t(i), 0x40, 0x80});
  const std::string file = BuildBitmap(layout);
  BitmapDescription d;
  ASSERT_EQ(DescribeBitmap(Bytes(file), file.size(), &d), BitmapStatus::kOk);
  EXPECT_EQ(d.headerSize, 12u);
  EXPECT_EQ(d.colorCount, 16u);
  EXPECT_EQ(d.clrUsed, 16u);
  EXPECT_EQ(d.clrImportant, 16u);
  EXPECT_EQ(d.compression, kBiRgb);
  EXPECT_EQ(d.sizeImage, 1u);
  const uint8_t widened[4] = {15, 0x40, 0x80, 0};
  EXPECT_EQ(std::memcmp(d.palette[15], widened, 4), 0);
  EXPECT_EQ(d.pixels, Bytes(file) + 12 + 48);
  EXPECT_EQ(DecodeOk(layout), (Pixels{0x80, 0x40, 0, 0x80, 0x40, 15}));

  layout.width = 0xffff;
  layout.height = 0x8000;
  const std::string large = BuildBitmap(layout);
  ASSERT_EQ(DescribeBitmap(Bytes(large), large.size(), &d), BitmapStatus::kOk);
  EXPECT_EQ(d.width, 65535);
  EXPECT_EQ(d.height, 32768);
}

TEST(BitmapDecode, DescriptionCompletesSizeAndTableCount) {
  auto describe = [](const BitmapLayout& layout) {
    const std::string file = BuildBitmap(layout);
    BitmapDescription d;
    EXPECT_EQ(DescribeBitmap(Bytes(file), file.size(), &d), BitmapStatus::kOk);
    return d;
  };
  BitmapLayout layout = Layout(3, 5, 4, Pixels(20));
  // Bytes per row rounded to a whole byte, not to 4: 2 x 5.
  EXPECT_EQ(describe(layout).sizeImage, 10u);
  EXPECT_EQ(describe(layout).clrUsed, 16u);
  layout.sizeImage = 77;
  layout.clrUsed = 3;
  layout.palette = RampPalette(3);
  EXPECT_EQ(describe(layout).sizeImage, 77u);
  EXPECT_EQ(describe(layout).clrUsed, 3u);
  // The completion wraps like 32-bit arithmetic: (-17 / 8) x (2^31 - 1).
  EXPECT_EQ(describe(Layout(0x7fffffff, 0x7fffffff, 24, {})).sizeImage, 2u);

  const struct {
    uint32_t headerSize;
    uint16_t bits;
    uint32_t clrUsed;
    int colors;
  } counts[] = {{12, 1, 0, 2},  {12, 4, 0, 16},  {12, 8, 0, 256},     {12, 24, 0, 0},
                {40, 1, 0, 2},  {40, 8, 0, 256}, {40, 8, 20, 20},     {40, 24, 7, 7},
                {40, 16, 0, 0}, {40, 32, 0, 0},  {40, 8, 0x10005, 5},  // only the low 16 bits
                {108, 4, 0, 16}};  // any other size reads like 40
  for (const auto& c : counts) {
    BitmapLayout bare;
    bare.fileHeader = false;
    bare.headerSize = c.headerSize;
    bare.bitCount = c.bits;
    bare.clrUsed = c.clrUsed;
    EXPECT_EQ(CountPaletteColors(Bytes(BuildBitmap(bare))), c.colors)
        << c.headerSize << " " << c.bits << " " << c.clrUsed;
  }
}

TEST(BitmapDecode, SixteenAndThirtyTwoBitPixels) {
  // 5-5-5: white, pure red, and blue 1 of 31.
  BitmapLayout layout = Layout(3, 1, 16, PadRows({{0xff, 0x7f, 0x00, 0x7c, 0x01, 0x00}}));
  EXPECT_EQ(DecodeOk(layout), (Pixels{255, 255, 255, 255, 0, 0, 0, 0, 8}));

  layout.compression = kBiBitfields;
  layout.masks = {0xf800, 0x07e0, 0x001f};  // 5-6-5
  layout.pixels = PadRows({{0x00, 0xf8, 0xe0, 0x07, 0x20, 0x00}});
  EXPECT_EQ(DecodeOk(layout), (Pixels{255, 0, 0, 0, 255, 0, 0, 4, 0}));

  layout = Layout(3, 1, 32, {0x11, 0x22, 0x33, 0x99, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(DecodeOk(layout), (Pixels{0x33, 0x22, 0x11, 3, 2, 1, 7, 6, 5}));
  layout.compression = kBiBitfields;
  layout.masks = {0x000000ff, 0x0000ff00, 0xff000000};  // red low, blue high
  EXPECT_EQ(DecodeOk(layout), (Pixels{0x11, 0x22, 0x99, 1, 2, 4, 5, 6, 8}));
}

// Every value of a 5- and a 6-bit channel scales to the nearest of 0..255;
// wider channels keep their top 8 bits.
TEST(BitmapDecode, ChannelValuesScaleToTheNearestByte) {
  for (int top : {31, 63}) {
    BitmapLayout layout = Layout(top + 1, 1, 16, {});
    layout.compression = kBiBitfields;
    layout.masks = {0, top == 31 ? 0x001fu : 0x07e0u, 0};  // green only
    std::vector<uint8_t> row;
    Pixels expected;
    for (int v = 0; v <= top; ++v) {
      const uint16_t pixel = static_cast<uint16_t>(top == 31 ? v : v << 5);
      row.insert(row.end(), {uint8_t(pixel & 0xff), uint8_t(pixel >> 8)});
      expected.insert(expected.end(), {0, uint8_t(std::lround(v * 255.0 / top)), 0});
    }
    layout.pixels = PadRows({row});
    EXPECT_EQ(DecodeOk(layout), expected) << top;
  }

  // 10-bit channels: red 1023, green 512, blue 255 keep 255, 128 and 63.
  BitmapLayout wide = Layout(1, 1, 32, {0xff, 0x00, 0xf8, 0x3f});
  wide.compression = kBiBitfields;
  wide.masks = {0x3ff00000, 0x000ffc00, 0x000003ff};
  EXPECT_EQ(DecodeOk(wide), (Pixels{255, 128, 63}));
}

// A bare DIB (no file header) with masks: the pixels start after the masks,
// and a pixel unlike the mask bytes shows where they are read from.
TEST(BitmapDecode, BareBitFieldsFileReadsItsPixelsAfterTheMasks) {
  BitmapLayout bare = Layout(1, 1, 16, PadRows({{0x34, 0x12}}));
  bare.fileHeader = false;
  bare.compression = kBiBitfields;
  bare.masks = {0xf800, 0x07e0, 0x001f};
  // 0x1234: red 2 of 31, green 17 of 63, blue 20 of 31.
  EXPECT_EQ(DecodeOk(bare),
            (Pixels{uint8_t(std::lround(2 * 255.0 / 31)), uint8_t(std::lround(17 * 255.0 / 63)),
                    uint8_t(std::lround(20 * 255.0 / 31))}));
}

// biClrUsed 0xffff announces a table of 65535 entries; in a bare DIB the
// pixels start right after the last of them, and index the first 256.
TEST(BitmapDecode, LargestAnnouncedColourTableIsSkippedWhole) {
  BitmapLayout layout = Layout(1, 1, 8, {5, 0, 0, 0});
  layout.fileHeader = false;
  layout.clrUsed = 0xffff;
  layout.palette.resize(4u * 0xffff, 0xee);
  EXPECT_EQ(DecodeOk(layout), Ramp({5}));
}

// Headers cut one byte short, each in a buffer of exactly its size, so that
// reading one byte too far is an error the sanitizer sees.
TEST(BitmapDecode, HeadersCutOneByteShortInExactBuffers) {
  for (uint32_t headerSize : {12u, 40u}) {
    for (bool fileHeader : {true, false}) {
      BitmapLayout layout = Layout(1, 1, 24, {});
      layout.headerSize = headerSize;
      layout.fileHeader = fileHeader;
      const std::string file = BuildBitmap(layout);
      const size_t cut = (fileHeader ? 14 : 0) + headerSize - 1;
      std::unique_ptr<uint8_t[]> exact(new uint8_t[cut]);
      std::memcpy(exact.get(), file.data(), cut);
      RgbImage* image = nullptr;
      EXPECT_EQ(DecodeBitmap(exact.get(), cut, &image), BitmapStatus::kUnknownFormat)
          << headerSize << (fileHeader ? " with file header" : " bare");
      EXPECT_EQ(image, nullptr);
    }
  }
}

TEST(BitmapDecode, RunLengthData) {
  BitmapLayout layout = Layout(4, 3, 8,
                               {
                                   3, 7,              // row 0: three pixels of 7
                                   0, 0,              // end of line
                                   0, 3, 1, 2, 4, 0,  // row 1: literal 1 2 4, padded to a word
                                   0, 0,              // end of line
                                   0, 2, 1, 0,        // delta: one to the right
                                   9, 5,              // row 2 from x 1: a run of 9 clipped to 3
                                   0, 1,              // end of bitmap
                               });
  layout.compression = kBiRle8;
  EXPECT_EQ(DecodeOk(layout), Ramp({7, 7, 7, kBlack, 1, 2, 4, kBlack, kBlack, 5, 5, 5}));

  layout = Layout(4, 3, 4,
                  {
                      3, 0x12,           // row 0: 1 2 1
                      0, 0,              // end of line
                      0, 3, 0x34, 0x50,  // row 1: literal 3 4 5, two bytes (already a word)
                      0, 1,              // end of bitmap: row 2 stays black
                  });
  layout.compression = kBiRle4;
  EXPECT_EQ(DecodeOk(layout),
            Ramp({1, 2, 1, kBlack, 3, 4, 5, kBlack, kBlack, kBlack, kBlack, kBlack}));

  // A stream that stops before its end code is cut short.
  layout.pixels = {3, 0x12, 0, 0, 0, 3, 0x34};
  EXPECT_EQ(DecodeStatus(layout), BitmapStatus::kConversionError);
}

TEST(BitmapDecode, LayoutsThatAreRefused) {
  const struct {
    const char* why;
    uint16_t bits;
    uint32_t compression;
    int32_t width, height;
    std::vector<uint32_t> masks;
  } cases[] = {
      {"2 bits", 2, kBiRgb, 2, 2, {}},
      {"0 bits", 0, kBiRgb, 2, 2, {}},
      {"JPEG", 24, 4, 2, 2, {}},
      {"PNG", 24, 5, 2, 2, {}},
      {"masks only for 16 and 32 bits", 24, kBiBitfields, 2, 2, {0xff0000, 0xff00, 0xff}},
      {"a mask not one run of bits", 16, kBiBitfields, 2, 2, {0xf00f, 0x0ff0, 0}},
      {"a mask wider than the pixel", 16, kBiBitfields, 2, 2, {0x1f0000, 0x3e0, 0x1f}},
      {"top-down run-length data", 8, kBiRle8, 2, -2, {}},
      {"RLE8 at 4 bits", 4, kBiRle8, 2, 2, {}},
      {"width 0", 24, kBiRgb, 0, 2, {}},
      {"negative width", 24, kBiRgb, -2, 2, {}},
      {"height 0", 24, kBiRgb, 2, 0, {}},
  };
  for (const auto& c : cases) {
    BitmapLayout layout = Layout(c.width, c.height, c.bits, Pixels(16));
    layout.compression = c.compression;
    layout.masks = c.masks;
    EXPECT_EQ(DecodeStatus(layout), BitmapStatus::kConversionError) << c.why;
  }
  BitmapLayout table = Layout(2, 2, 8, Pixels(16));
  table.clrUsed = 65536;
  table.palette = Pixels(4 * 65536);
  EXPECT_EQ(DecodeStatus(table), BitmapStatus::kConversionError);
}

TEST(BitmapDecode, HeadersThatAreNotKnown) {
  for (uint32_t size : {108u, 124u, 64u, 0u, 41u}) {
    BitmapLayout layout = Layout(1, 1, 24, Pixels(4));
    layout.headerSize = size;
    EXPECT_EQ(DecodeStatus(layout), BitmapStatus::kUnknownFormat) << size;
    layout.fileHeader = false;
    EXPECT_EQ(DecodeStatus(layout), BitmapStatus::kUnknownFormat) << size << " bare";
  }
  EXPECT_EQ(Decode("GIF89a\x01\x00\x01\x00\x00\x00\x00").status, BitmapStatus::kUnknownFormat);
  EXPECT_EQ(Decode("").status, BitmapStatus::kUnknownFormat);
  EXPECT_EQ(Decode("BM").status, BitmapStatus::kUnknownFormat);
  EXPECT_EQ(Decode(std::string("\x28\x00\x00", 3)).status, BitmapStatus::kUnknownFormat);
}

TEST(BitmapDecode, FilesShorterThanTheirHeadersAnnounce) {
  const std::string good = BuildBitmap(Layout(3, 2, 24, Pixels(24, 0x40)));
  EXPECT_EQ(Decode(good).status, BitmapStatus::kOk);
  // The last row's padding may be missing; a pixel may not.
  EXPECT_EQ(Decode(good.substr(0, good.size() - 3)).status, BitmapStatus::kOk);
  EXPECT_EQ(Decode(good.substr(0, good.size() - 4)).status, BitmapStatus::kConversionError);
  // A header cut in the middle is not a header.
  EXPECT_EQ(Decode(good.substr(0, 14 + 30)).status, BitmapStatus::kUnknownFormat);
  // No pixels at all.
  EXPECT_EQ(Decode(good.substr(0, 14 + 40)).status, BitmapStatus::kConversionError);

  const std::string eight = BuildBitmap(Layout(1, 1, 8, Pixels(4)));
  EXPECT_EQ(Decode(eight).status, BitmapStatus::kOk);
  EXPECT_EQ(Decode(eight.substr(0, 14 + 40 + 100)).status, BitmapStatus::kConversionError);

  BitmapLayout farOffset = Layout(1, 1, 24, Pixels(4));
  farOffset.offBitsOverride = 0x7ffffff0;
  EXPECT_EQ(DecodeStatus(farOffset), BitmapStatus::kConversionError);

  BitmapLayout masks = Layout(1, 1, 16, {});
  masks.compression = kBiBitfields;
  EXPECT_EQ(DecodeStatus(masks), BitmapStatus::kConversionError);  // no room for the masks
}

TEST(BitmapDecode, BlocksBeyondThirtyTwoBitsAreNeverAllocated) {
  // 3 x 40000 x 40000 bytes does not fit in 32 bits; the run-length data
  // would be only four bytes.
  BitmapLayout layout = Layout(40000, 40000, 8, {0, 1});
  layout.compression = kBiRle8;
  EXPECT_EQ(DecodeStatus(layout), BitmapStatus::kOutOfMemory);
  layout.width = 0x7fffffff;
  layout.height = 0x7fffffff;
  EXPECT_EQ(DecodeStatus(layout), BitmapStatus::kOutOfMemory);
  EXPECT_EQ(DecodeStatus(Layout(0x7fffffff, -0x7fffffff - 1, 24, Pixels(8))),
            BitmapStatus::kOutOfMemory);
}

}  // namespace
}  // namespace kelvara
