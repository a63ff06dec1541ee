// Writes the fuzzer's seed corpus: one small valid file of every layout the
// decoder accepts, so the fuzzer starts from each conversion path.
#include <cstdio>
#include <string>
#include <vector>

#include "support/bitmap_builder.h"

using kelvara::testing::BitmapLayout;
using kelvara::testing::BuildBitmap;
using kelvara::testing::PatternBitmap;
using kelvara::testing::RampPalette;

namespace {

// Writes one seed file; a failed open or a short write prints the path's error and exits with
// status 1, so a run that returns 0 wrote every file.
void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fclose(out);
}

// A 5-by-3 picture of the given depth and compression, filled with varying bytes; callers add
// palettes, masks or replace the pixels.
BitmapLayout Small(uint16_t bitCount, uint32_t compression = 0) {
  BitmapLayout layout;
  layout.width = 5;
  layout.height = 3;
  layout.bitCount = bitCount;
  layout.compression = compression;
  // Rows pad to whole 32-bit words: at 24 bits (5*24+31)/32*4 gives 16 bytes a row, at 1 bit
  // (5+31)/32*4 gives 4.
  const size_t stride = (5u * bitCount + 31) / 32 * 4;
  // Bytes run 0, 37, 74, ... and wrap modulo 256, so neighbouring pixels differ.
  for (size_t i = 0; i < stride * 3; ++i) layout.pixels.push_back(static_cast<uint8_t>(i * 37));
  return layout;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (int bits : {1, 4, 8, 24})
    Save(folder, "pattern" + std::to_string(bits) + ".bmp",
         PatternBitmap(7, 3, static_cast<uint16_t>(bits)));

  BitmapLayout topDown = Small(24);
  // A negative height gives a file whose rows are stored top row first.
  topDown.height = -3;
  Save(folder, "topdown24.bmp", BuildBitmap(topDown));

  BitmapLayout bare = Small(8);
  bare.fileHeader = false;
  // clrUsed of 20 with 20 palette entries seeds a palette shorter than the 8-bit maximum.
  bare.clrUsed = 20;
  bare.palette = RampPalette(20);
  Save(folder, "bare8-clrused20.bmp", BuildBitmap(bare));

  BitmapLayout core = Small(4);
  // Header size 12 selects the short core header; each palette entry below is 3 bytes.
  core.headerSize = 12;
  for (int i = 0; i < 16; ++i) core.palette.insert(core.palette.end(), {uint8_t(i), 9, 200});
  Save(folder, "core4.bmp", BuildBitmap(core));
  // Same core layout written again, now without the file header.
  core.fileHeader = false;
  Save(folder, "core4-bare.bmp", BuildBitmap(core));

  // 16 bits with compression 0, so no masks are given.
  Save(folder, "rgb555.bmp", BuildBitmap(Small(16)));
  // Compression 3 carries explicit masks, here 5-6-5 bits.
  BitmapLayout rgb565 = Small(16, 3);
  rgb565.masks = {0xf800, 0x07e0, 0x001f};
  Save(folder, "rgb565.bmp", BuildBitmap(rgb565));
  Save(folder, "rgb32.bmp", BuildBitmap(Small(32)));
  BitmapLayout masked32 = Small(32, 3);
  masked32.masks = {0x000000ff, 0x0000ff00, 0x00ff0000};
  Save(folder, "bitfields32.bmp", BuildBitmap(masked32));

  BitmapLayout rle8 = Small(8, 1);
  rle8.palette = RampPalette(256);
  // Run-length files hold codes rather than padded rows, so the filler pixels are replaced by a
  // hand-written stream.
  rle8.pixels = {3, 7, 0, 0, 0, 3, 1, 2, 4, 0, 0, 2, 1, 1, 9, 5, 0, 1};
  Save(folder, "rle8.bmp", BuildBitmap(rle8));
  BitmapLayout rle4 = Small(4, 2);
  rle4.palette = RampPalette(16);
  rle4.pixels = {3, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1};
  Save(folder, "rle4.bmp", BuildBitmap(rle4));
  return 0;
}
