// The decoder on bitmap files built in memory: layouts, row order, colour
// tables, and the status of every file it must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/bitmap_builder.h"
#include "image/bitmap_loader.h"

namespace kelvara {
namespace {

using testing::BitmapSpec;
using testing::BuildBitmap;
using testing::Bytes;
using testing::PadRows;
using testing::RampPalette;

struct Decoded {
  BitmapStatus status = BitmapStatus::kOk;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> data;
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

BitmapStatus DecodeStatus(const BitmapSpec& spec) {
  return Decode(BuildBitmap(spec)).status;
}

// The colour of RampPalette's entry i as the image holds it.
std::vector<uint8_t> Ramp(int i) {
  return {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)};
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

BitmapSpec Spec24(int32_t width, int32_t height, std::vector<uint8_t> pixels) {
  BitmapSpec spec;
  spec.width = width;
  spec.height = height;
  spec.pixels = std::move(pixels);
  return spec;
}

TEST(BitmapDecode, TwentyFourBitRowsArePackedSwappedAndKeepFileOrder) {
  // Width 3: 9 pixel bytes and 3 bytes of padding per stored row.
  const std::vector<uint8_t> stored = {0x11, 0x22, 0x33, 1,  2,  3,  4,  5,  6,  0xee, 0xee, 0xee,
                                       7,    8,    9,    10, 11, 12, 13, 14, 15, 0xee, 0xee, 0xee};
  Decoded image = Decode(BuildBitmap(Spec24(3, 2, stored)));
  ASSERT_EQ(image.status, BitmapStatus::kOk);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  // 18 bytes; blue-green-red becomes red-green-blue; the first stored row
  // (the picture's bottom row) comes first.
  EXPECT_EQ(image.data, (std::vector<uint8_t>{0x33, 0x22, 0x11, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11,
                                              10, 15, 14, 13}));
}

TEST(BitmapDecode, TwentyFourBitWideRowsUseEveryPixel) {
  // Widths around the four-pixel fast path, each pixel distinct.
  for (int32_t width : {1, 2, 4, 5, 6, 7, 8, 9, 11, 13, 16, 31}) {
    std::vector<std::vector<uint8_t>> rows(2);
    std::vector<uint8_t> expected;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t b = static_cast<uint8_t>(x * 3 + y * 100), g = b + 1, r = b + 2;
        rows[static_cast<size_t>(y)].insert(rows[static_cast<size_t>(y)].end(), {b, g, r});
        expected.insert(expected.end(), {r, g, b});
      }
    Decoded image = Decode(BuildBitmap(Spec24(width, 2, PadRows(rows))));
    ASSERT_EQ(image.status, BitmapStatus::kOk) << width;
    EXPECT_EQ(image.data, expected) << "width " << width;
  }
}

TEST(BitmapDecode, TopDownFilesStillStartWithTheBottomRow) {
  const std::vector<uint8_t> stored = PadRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  Decoded image = Decode(BuildBitmap(Spec24(1, -3, stored)));
  ASSERT_EQ(image.status, BitmapStatus::kOk);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.data, (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(BitmapDecode, EightBitColourTableSizes) {
  // Bare headers: the pixels follow the table directly, so a wrong table size
  // would read the wrong bytes as pixels.
  BitmapSpec spec;
  spec.fileHeader = false;
  spec.width = 3;
  spec.height = 1;
  spec.bitCount = 8;
  spec.palette = RampPalette(256);
  spec.pixels = PadRows({{0, 5, 255}});
  Decoded full = Decode(BuildBitmap(spec));
  ASSERT_EQ(full.status, BitmapStatus::kOk);
  EXPECT_EQ(full.data, Join({Ramp(0), Ramp(5), Ramp(255)}));

  spec.clrUsed = 20;
  spec.palette = RampPalette(20);
  spec.pixels = PadRows({{19, 3, 25}});
  Decoded twenty = Decode(BuildBitmap(spec));
  ASSERT_EQ(twenty.status, BitmapStatus::kOk);
  // Index 25 is past the table of 20: black.
  EXPECT_EQ(twenty.data, Join({Ramp(19), Ramp(3), {0, 0, 0}}));
}

TEST(BitmapDecode, FourAndOneBitRowsWithPartialBytes) {
  BitmapSpec spec;
  spec.width = 5;
  spec.height = 2;
  spec.bitCount = 4;
  spec.palette = RampPalette(16);
  spec.pixels = PadRows({{0x12, 0x34, 0x5f}, {0xab, 0xcd, 0xe0}});
  Decoded four = Decode(BuildBitmap(spec));
  ASSERT_EQ(four.status, BitmapStatus::kOk);
  EXPECT_EQ(four.data, Join({Ramp(1), Ramp(2), Ramp(3), Ramp(4), Ramp(5), Ramp(10), Ramp(11),
                             Ramp(12), Ramp(13), Ramp(14)}));

  spec.width = 11;
  spec.height = 1;
  spec.bitCount = 1;
  spec.palette = RampPalette(2);
  spec.pixels = PadRows({{0xa5, 0xc0}});
  Decoded one = Decode(BuildBitmap(spec));
  ASSERT_EQ(one.status, BitmapStatus::kOk);
  std::vector<uint8_t> expected;
  for (int bit : {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0}) {
    auto c = Ramp(bit);
    expected.insert(expected.end(), c.begin(), c.end());
  }
  EXPECT_EQ(one.data, expected);
}

TEST(BitmapDecode, CoreHeaderWidensItsThreeByteTable) {
  BitmapSpec spec;
  spec.fileHeader = false;
  spec.headerSize = 12;
  spec.width = 2;
  spec.height = 1;
  spec.bitCount = 4;
  for (int i = 0; i < 16; ++i) spec.palette.insert(spec.palette.end(), {uint8_t(i), 0x40, 0x80});
  spec.pixels = PadRows({{0x0f}});
  const std::string file = BuildBitmap(spec);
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
  Decoded image = Decode(file);
  ASSERT_EQ(image.status, BitmapStatus::kOk);
  EXPECT_EQ(image.data, (std::vector<uint8_t>{0x80, 0x40, 0, 0x80, 0x40, 15}));

  // Width and height are unsigned 16-bit numbers: never negative.
  spec.width = 0xffff;
  spec.height = 0x8000;
  const std::string large = BuildBitmap(spec);
  ASSERT_EQ(DescribeBitmap(Bytes(large), large.size(), &d), BitmapStatus::kOk);
  EXPECT_EQ(d.width, 65535);
  EXPECT_EQ(d.height, 32768);
}

TEST(BitmapDecode, WorkingDescriptionCompletion) {
  BitmapSpec spec;
  spec.width = 3;
  spec.height = 5;
  spec.bitCount = 4;
  spec.palette = RampPalette(16);
  spec.pixels = std::vector<uint8_t>(20);
  std::string file = BuildBitmap(spec);
  BitmapDescription d;
  ASSERT_EQ(DescribeBitmap(Bytes(file), file.size(), &d), BitmapStatus::kOk);
  // Bytes per row rounded to a whole byte, not to 4: 2 x 5.
  EXPECT_EQ(d.sizeImage, 10u);
  EXPECT_EQ(d.clrUsed, 16u);

  spec.sizeImage = 77;
  spec.clrUsed = 3;
  spec.palette = RampPalette(3);
  file = BuildBitmap(spec);
  ASSERT_EQ(DescribeBitmap(Bytes(file), file.size(), &d), BitmapStatus::kOk);
  EXPECT_EQ(d.sizeImage, 77u);
  EXPECT_EQ(d.clrUsed, 3u);

  // The completion wraps like 32-bit arithmetic: (-17 / 8) x (2^31 - 1).
  BitmapSpec huge;
  huge.width = 0x7fffffff;
  huge.height = 0x7fffffff;
  file = BuildBitmap(huge);
  ASSERT_EQ(DescribeBitmap(Bytes(file), file.size(), &d), BitmapStatus::kOk);
  EXPECT_EQ(d.sizeImage, 2u);
}

TEST(BitmapDecode, CountPaletteColors) {
  auto count = [](uint32_t size, uint16_t bits, uint32_t clrUsed) {
    BitmapSpec spec;
    spec.fileHeader = false;
    spec.headerSize = size;
    spec.bitCount = bits;
    spec.clrUsed = clrUsed;
    return CountPaletteColors(Bytes(BuildBitmap(spec)));
  };
  EXPECT_EQ(count(12, 1, 0), 2);
  EXPECT_EQ(count(12, 4, 0), 16);
  EXPECT_EQ(count(12, 8, 0), 256);
  EXPECT_EQ(count(12, 24, 0), 0);
  EXPECT_EQ(count(40, 1, 0), 2);
  EXPECT_EQ(count(40, 8, 0), 256);
  EXPECT_EQ(count(40, 8, 20), 20);
  EXPECT_EQ(count(40, 24, 7), 7);
  EXPECT_EQ(count(40, 16, 0), 0);
  EXPECT_EQ(count(40, 32, 0), 0);
  EXPECT_EQ(count(40, 8, 0x10005), 5);  // only the low 16 bits
  EXPECT_EQ(count(108, 4, 0), 16);      // any other size reads like 40
}

TEST(BitmapDecode, TableOfATwentyFourBitFileIsSkipped) {
  BitmapSpec spec = Spec24(1, 1, PadRows({{1, 2, 3}}));
  spec.fileHeader = false;
  Decoded plain = Decode(BuildBitmap(spec));
  ASSERT_EQ(plain.status, BitmapStatus::kOk);
  EXPECT_EQ(plain.data, (std::vector<uint8_t>{3, 2, 1}));
  spec.clrUsed = 2;
  spec.palette = RampPalette(2);
  Decoded withTable = Decode(BuildBitmap(spec));
  ASSERT_EQ(withTable.status, BitmapStatus::kOk);
  EXPECT_EQ(withTable.data, (std::vector<uint8_t>{3, 2, 1}));
}

TEST(BitmapDecode, OffsetFieldPlacesThePixels) {
  BitmapSpec spec = Spec24(1, 1, {0xaa, 0xbb, 0xcc, 0xdd, 1, 2, 3, 0});
  spec.offBitsOverride = 14 + 40 + 4;  // four bytes after the header
  Decoded image = Decode(BuildBitmap(spec));
  ASSERT_EQ(image.status, BitmapStatus::kOk);
  EXPECT_EQ(image.data, (std::vector<uint8_t>{3, 2, 1}));
}

TEST(BitmapDecode, SixteenAndThirtyTwoBitPixels) {
  BitmapSpec spec;
  spec.width = 3;
  spec.height = 1;
  spec.bitCount = 16;
  // 5-5-5: white, pure red, and blue 1 of 31.
  spec.pixels = PadRows({{0xff, 0x7f, 0x00, 0x7c, 0x01, 0x00}});
  Decoded rgb555 = Decode(BuildBitmap(spec));
  ASSERT_EQ(rgb555.status, BitmapStatus::kOk);
  EXPECT_EQ(rgb555.data, (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 0, 8}));

  spec.compression = kBiBitfields;
  spec.masks = {0xf800, 0x07e0, 0x001f};  // 5-6-5
  spec.pixels = PadRows({{0x00, 0xf8, 0xe0, 0x07, 0x20, 0x00}});
  Decoded rgb565 = Decode(BuildBitmap(spec));
  ASSERT_EQ(rgb565.status, BitmapStatus::kOk);
  EXPECT_EQ(rgb565.data, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 4, 0}));

  spec.bitCount = 32;
  spec.compression = kBiRgb;
  spec.masks.clear();
  spec.pixels = {0x11, 0x22, 0x33, 0x99, 1, 2, 3, 4, 5, 6, 7, 8};
  Decoded rgb32 = Decode(BuildBitmap(spec));
  ASSERT_EQ(rgb32.status, BitmapStatus::kOk);
  EXPECT_EQ(rgb32.data, (std::vector<uint8_t>{0x33, 0x22, 0x11, 3, 2, 1, 7, 6, 5}));

  spec.compression = kBiBitfields;
  spec.masks = {0x000000ff, 0x0000ff00, 0xff000000};  // red low, blue high
  Decoded masked32 = Decode(BuildBitmap(spec));
  ASSERT_EQ(masked32.status, BitmapStatus::kOk);
  EXPECT_EQ(masked32.data, (std::vector<uint8_t>{0x11, 0x22, 0x99, 1, 2, 4, 5, 6, 8}));
}

TEST(BitmapDecode, RunLengthData) {
  BitmapSpec spec;
  spec.width = 4;
  spec.height = 3;
  spec.bitCount = 8;
  spec.compression = kBiRle8;
  spec.palette = RampPalette(256);
  spec.pixels = {
      3, 7,              // row 0: three pixels of 7
      0, 0,              // end of line
      0, 3, 1, 2, 4, 0,  // row 1: literal 1 2 4, padded to a word
      0, 0,              // end of line
      0, 2, 1, 0,        // delta: one to the right
      9, 5,              // row 2 from x 1: a run of 9 clipped to 3
      0, 1,              // end of bitmap
  };
  Decoded rle8 = Decode(BuildBitmap(spec));
  ASSERT_EQ(rle8.status, BitmapStatus::kOk);
  const std::vector<uint8_t> black = {0, 0, 0};
  EXPECT_EQ(rle8.data, Join({Ramp(7), Ramp(7), Ramp(7), black, Ramp(1), Ramp(2), Ramp(4), black,
                             black, Ramp(5), Ramp(5), Ramp(5)}));

  spec.bitCount = 4;
  spec.compression = kBiRle4;
  spec.palette = RampPalette(16);
  spec.pixels = {
      3, 0x12,              // row 0: 1 2 1
      0, 0,                 // end of line
      0, 3,    0x34, 0x50,  // row 1: literal 3 4 5, two bytes (already a word)
      0, 1,                 // end of bitmap: row 2 stays black
  };
  Decoded rle4 = Decode(BuildBitmap(spec));
  ASSERT_EQ(rle4.status, BitmapStatus::kOk);
  EXPECT_EQ(rle4.data, Join({Ramp(1), Ramp(2), Ramp(1), black, Ramp(3), Ramp(4), Ramp(5), black,
                             black, black, black, black}));

  // A stream that stops before its end code is cut short.
  spec.pixels = {3, 0x12, 0, 0, 0, 3, 0x34};
  EXPECT_EQ(DecodeStatus(spec), BitmapStatus::kConversionError);
}

TEST(BitmapDecode, LayoutsThatAreRefused) {
  BitmapSpec base = Spec24(2, 2, std::vector<uint8_t>(16));
  auto refused = [&](auto change) {
    BitmapSpec spec = base;
    change(spec);
    return DecodeStatus(spec);
  };
  const auto kConversion = BitmapStatus::kConversionError;
  EXPECT_EQ(refused([](BitmapSpec& s) { s.bitCount = 2; }), kConversion);
  EXPECT_EQ(refused([](BitmapSpec& s) { s.bitCount = 0; }), kConversion);
  EXPECT_EQ(refused([](BitmapSpec& s) { s.compression = 4; }), kConversion);  // JPEG
  EXPECT_EQ(refused([](BitmapSpec& s) { s.compression = 5; }), kConversion);  // PNG
  EXPECT_EQ(refused([](BitmapSpec& s) {
              s.compression = kBiBitfields;
              s.masks = {0xff0000, 0xff00, 0xff};
            }),
            kConversion);  // masks only for 16 and 32 bits
  EXPECT_EQ(refused([](BitmapSpec& s) {
              s.bitCount = 16;
              s.compression = kBiBitfields;
              s.masks = {0xf00f, 0x0ff0, 0};
            }),
            kConversion);  // a mask that is not one run of bits
  EXPECT_EQ(refused([](BitmapSpec& s) {
              s.bitCount = 16;
              s.compression = kBiBitfields;
              s.masks = {0x1f0000, 0x3e0, 0x1f};
            }),
            kConversion);  // a mask wider than the pixel
  EXPECT_EQ(refused([](BitmapSpec& s) {
              s.bitCount = 8;
              s.compression = kBiRle8;
              s.height = -2;
            }),
            kConversion);  // run-length data is bottom-up only
  EXPECT_EQ(refused([](BitmapSpec& s) {
              s.bitCount = 4;
              s.compression = kBiRle8;
            }),
            kConversion);
  EXPECT_EQ(refused([](BitmapSpec& s) { s.width = 0; }), kConversion);
  EXPECT_EQ(refused([](BitmapSpec& s) { s.width = -2; }), kConversion);
  EXPECT_EQ(refused([](BitmapSpec& s) { s.height = 0; }), kConversion);
  EXPECT_EQ(refused([](BitmapSpec& s) {
              s.bitCount = 8;
              s.clrUsed = 65536;
              s.palette = std::vector<uint8_t>(4 * 65536);
            }),
            kConversion);
}

TEST(BitmapDecode, HeadersThatAreNotKnown) {
  for (uint32_t size : {108u, 124u, 64u, 0u, 41u}) {
    BitmapSpec spec = Spec24(1, 1, std::vector<uint8_t>(4));
    spec.headerSize = size;
    EXPECT_EQ(DecodeStatus(spec), BitmapStatus::kUnknownFormat) << size;
    spec.fileHeader = false;
    EXPECT_EQ(DecodeStatus(spec), BitmapStatus::kUnknownFormat) << size << " bare";
  }
  EXPECT_EQ(Decode("GIF89a\x01\x00\x01\x00\x00\x00\x00").status, BitmapStatus::kUnknownFormat);
  EXPECT_EQ(Decode("").status, BitmapStatus::kUnknownFormat);
  EXPECT_EQ(Decode("BM").status, BitmapStatus::kUnknownFormat);
  EXPECT_EQ(Decode(std::string("\x28\x00\x00", 3)).status, BitmapStatus::kUnknownFormat);
}

TEST(BitmapDecode, FilesShorterThanTheirHeadersAnnounce) {
  const std::string good = BuildBitmap(Spec24(3, 2, std::vector<uint8_t>(24, 0x40)));
  EXPECT_EQ(Decode(good).status, BitmapStatus::kOk);
  // The last row's padding may be missing; a pixel may not.
  EXPECT_EQ(Decode(good.substr(0, good.size() - 3)).status, BitmapStatus::kOk);
  EXPECT_EQ(Decode(good.substr(0, good.size() - 4)).status, BitmapStatus::kConversionError);
  // A header cut in the middle is not a header.
  EXPECT_EQ(Decode(good.substr(0, 14 + 30)).status, BitmapStatus::kUnknownFormat);
  // No pixels at all.
  EXPECT_EQ(Decode(good.substr(0, 14 + 40)).status, BitmapStatus::kConversionError);

  BitmapSpec palette;
  palette.bitCount = 8;
  palette.palette = RampPalette(256);
  palette.pixels = std::vector<uint8_t>(4);
  const std::string eight = BuildBitmap(palette);
  EXPECT_EQ(Decode(eight).status, BitmapStatus::kOk);
  EXPECT_EQ(Decode(eight.substr(0, 14 + 40 + 100)).status, BitmapStatus::kConversionError);

  BitmapSpec farOffset = Spec24(1, 1, std::vector<uint8_t>(4));
  farOffset.offBitsOverride = 0x7ffffff0;
  EXPECT_EQ(DecodeStatus(farOffset), BitmapStatus::kConversionError);

  BitmapSpec masks = Spec24(1, 1, {});
  masks.bitCount = 16;
  masks.compression = kBiBitfields;
  EXPECT_EQ(DecodeStatus(masks), BitmapStatus::kConversionError);  // no room for the masks
}

TEST(BitmapDecode, BlocksBeyondThirtyTwoBitsAreNeverAllocated) {
  // 3 x 40000 x 40000 bytes does not fit in 32 bits; the run-length data
  // would be only four bytes.
  BitmapSpec spec;
  spec.width = 40000;
  spec.height = 40000;
  spec.bitCount = 8;
  spec.compression = kBiRle8;
  spec.palette = RampPalette(256);
  spec.pixels = {0, 1};
  EXPECT_EQ(DecodeStatus(spec), BitmapStatus::kOutOfMemory);
  spec.width = 0x7fffffff;
  spec.height = 0x7fffffff;
  EXPECT_EQ(DecodeStatus(spec), BitmapStatus::kOutOfMemory);
  BitmapSpec wide = Spec24(0x7fffffff, -0x7fffffff - 1, std::vector<uint8_t>(8));
  EXPECT_EQ(DecodeStatus(wide), BitmapStatus::kOutOfMemory);
}

}  // namespace
}  // namespace kelvara
