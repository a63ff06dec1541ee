// Windows bitmap (.bmp) files to packed 24-bit RGB images.
//
// The decoder works on bytes in memory and reports which of the loader's four
// messages applies, so the checker, the fuzzer and the benchmark can use it
// without a message box. LoadBitmapFile adds the file mapping and the box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/rgb_image.h"

namespace kelvara {

struct MappedFile;

enum class BitmapStatus {
  kOk,
  kUnknownFormat,    // "Unknown DIB file format."
  kOutOfMemory,      // "Out of memory."
  kConversionError,  // "Image file conversion error."
};

// The message text shown for a failed decode; empty for kOk.
const char* BitmapStatusMessage(BitmapStatus status);

// Compression values of the DIB header.
enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3 };

// The standard description of a file's pixels: the fields of a 40-byte
// BITMAPINFOHEADER as the file gives them (a 12-byte header widened), with
// biSizeImage and biClrUsed completed, and the colour table as 4-byte
// blue, green, red, reserved entries.
struct BitmapDescription {
  uint32_t headerSize;  // of the file's own header: 12 or 40
  int32_t width;
  int32_t height;  // negative when the rows are stored top to bottom
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t clrUsed;
  uint32_t clrImportant;
  uint32_t colorCount;      // entries in the file's colour table
  uint8_t palette[256][4];  // the first min(colorCount, 256) of them
  uint32_t masks[3];        // red, green, blue for 16- and 32-bit pixels
  const uint8_t* pixels;    // the file's pixel data
  size_t pixelBytes;        // bytes from `pixels` to the end of the file
};

// Number of colour-table entries of the DIB header at `header`: biClrUsed
// (its low 16 bits) when non-zero in a 40-byte header, else 2, 16 or 256 for
// 1, 4 or 8 bits per pixel and 0 for any other depth. Reads up to 36 bytes.
uint16_t CountPaletteColors(const uint8_t* header);

// Reads the headers of the `size` bytes at `bytes` into `out`. Every field is
// checked against the bytes present; fails with the status whose message
// applies.
BitmapStatus DescribeBitmap(const uint8_t* bytes, size_t size, BitmapDescription* out);

// Decodes the bitmap file held in `bytes`. On success `*out` is a new image
// whose record and data come from malloc (release with FreeRgbImage or two
// frees); on failure `*out` is null.
BitmapStatus DecodeBitmap(const uint8_t* bytes, size_t size, RgbImage** out);

// Frees the data block, then the record. Null is allowed.
void FreeRgbImage(RgbImage* image);

// Capacity of the "Failed to open DIB file %s.\n" text, terminator included.
constexpr size_t kOpenFailureCapacity = 512;

// Writes "Failed to open DIB file <path>.\n" into `out` (kOpenFailureCapacity
// bytes). A path too long for it is cut so that the text keeps its ending.
void FormatOpenFailure(const char* path, char* out);

// Maps the file read-only and decodes it. Every failure is shown in one
// "Error" box owned by the focused window; then no image is returned.
RgbImage* LoadBitmapFile(const char* path);

// LoadBitmapFile once the file is mapped (by MapFileReadOnly): decodes it,
// shows the box of a failed decode, and unmaps the file.
RgbImage* LoadMappedBitmap(MappedFile* file);

}  // namespace kelvara
