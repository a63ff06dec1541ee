#include "image/bitmap_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"
#include "image/bitmap_conversion.h"

namespace kelvara {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

// Little-endian fields, read in 16-bit pieces: nothing in a mapped file is
// known to be aligned.
uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Read32(const uint8_t* p) {
  return Read16(p) | (static_cast<uint32_t>(Read16(p + 2)) << 16);
}

}  // namespace

const char* BitmapStatusMessage(BitmapStatus status) {
  switch (status) {
    case BitmapStatus::kOk:
      return "";
    case BitmapStatus::kUnknownFormat:
      return "Unknown DIB file format.";
    case BitmapStatus::kOutOfMemory:
      return "Out of memory.";
    case BitmapStatus::kConversionError:
      break;
  }
  return "Image file conversion error.";
}

uint16_t CountPaletteColors(const uint8_t* header) {
  uint16_t bitCount;
  if (Read32(header) == kCoreHeaderSize) {
    bitCount = Read16(header + 10);
  } else {
    uint32_t clrUsed = Read32(header + 32);
    if (clrUsed != 0) return static_cast<uint16_t>(clrUsed);
    bitCount = Read16(header + 14);
  }
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

BitmapStatus DescribeBitmap(const uint8_t* bytes, size_t size, BitmapDescription* out) {
  std::memset(out, 0, sizeof(*out));
  const bool hasFileHeader = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  const size_t headerOffset = hasFileHeader ? kFileHeaderSize : 0;
  // A header that is not all there is not a header we know.
  if (size < headerOffset + 4) return BitmapStatus::kUnknownFormat;
  const uint8_t* header = bytes + headerOffset;
  const uint32_t headerSize = Read32(header);
  if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize)
    return BitmapStatus::kUnknownFormat;
  if (size - headerOffset < headerSize) return BitmapStatus::kUnknownFormat;

  const uint16_t count = CountPaletteColors(header);
  out->headerSize = headerSize;
  out->colorCount = count;
  size_t entrySize;
  if (headerSize == kCoreHeaderSize) {
    out->width = Read16(header + 4);
    out->height = Read16(header + 6);
    out->planes = Read16(header + 8);
    out->bitCount = Read16(header + 10);
    out->compression = kBiRgb;
    out->clrUsed = count;
    out->clrImportant = count;
    entrySize = 3;
  } else {
    out->width = static_cast<int32_t>(Read32(header + 4));
    out->height = static_cast<int32_t>(Read32(header + 8));
    out->planes = Read16(header + 12);
    out->bitCount = Read16(header + 14);
    out->compression = Read32(header + 16);
    out->sizeImage = Read32(header + 20);
    out->xPelsPerMeter = static_cast<int32_t>(Read32(header + 24));
    out->yPelsPerMeter = static_cast<int32_t>(Read32(header + 28));
    out->clrUsed = Read32(header + 32);
    out->clrImportant = Read32(header + 36);
    // The colour count keeps only 16 bits; a table that large would disagree
    // with the header, so such files are refused rather than half-read.
    if (out->clrUsed > 0xffff) return BitmapStatus::kConversionError;
    entrySize = 4;
  }

  // Completion rules of the working description: bytes per row rounded up to
  // a whole byte (not to 4) times the signed height, in 32-bit arithmetic.
  // Products wrap as 32-bit values do; the division is a signed one.
  if (out->sizeImage == 0) {
    const int32_t rowBits =
        static_cast<int32_t>(static_cast<uint32_t>(out->width) * out->bitCount + 7u);
    out->sizeImage = static_cast<uint32_t>(rowBits / 8) * static_cast<uint32_t>(out->height);
  }
  if (out->clrUsed == 0) out->clrUsed = count;

  size_t tableOffset = headerOffset + headerSize;
  if (out->compression == kBiBitfields) {
    // A 40-byte header keeps its three masks where the colour table would
    // start; any colour table follows them.
    if (size - tableOffset < 12) return BitmapStatus::kConversionError;
    for (int i = 0; i < 3; ++i) out->masks[i] = Read32(bytes + tableOffset + 4 * i);
    tableOffset += 12;
  } else if (out->bitCount == 16) {
    out->masks[0] = 0x7c00;
    out->masks[1] = 0x03e0;
    out->masks[2] = 0x001f;
  } else {
    out->masks[0] = 0xff0000;
    out->masks[1] = 0x00ff00;
    out->masks[2] = 0x0000ff;
  }
  const size_t tableBytes = entrySize * count;
  if (size - tableOffset < tableBytes) return BitmapStatus::kConversionError;
  const uint8_t* table = bytes + tableOffset;
  const uint32_t kept = count < 256 ? count : 256;
  for (uint32_t i = 0; i < kept; ++i) {
    const uint8_t* entry = table + entrySize * i;
    out->palette[i][0] = entry[0];
    out->palette[i][1] = entry[1];
    out->palette[i][2] = entry[2];
    out->palette[i][3] = entrySize == 4 ? entry[3] : 0;
  }

  // With a file header its offset field says where the pixels start; a bare
  // header is followed by its table and then the pixels.
  const size_t pixelOffset = hasFileHeader ? Read32(bytes + 10) : tableOffset + tableBytes;
  if (pixelOffset > size) return BitmapStatus::kConversionError;
  out->pixels = bytes + pixelOffset;
  out->pixelBytes = size - pixelOffset;
  return BitmapStatus::kOk;
}

BitmapStatus DecodeBitmap(const uint8_t* bytes, size_t size, RgbImage** out) {
  *out = nullptr;
  BitmapDescription description;
  BitmapStatus status = DescribeBitmap(bytes, size, &description);
  if (status == BitmapStatus::kOk) status = CheckBitmapLayout(description);
  if (status != BitmapStatus::kOk) return status;

  // Allocated once at the final size; the conversion writes straight into it.
  const uint32_t rows = BitmapRowCount(description);
  const size_t blockSize = static_cast<size_t>(3) * static_cast<uint32_t>(description.width) * rows;
  uint8_t* data = static_cast<uint8_t*>(std::malloc(blockSize));
  if (!data) return BitmapStatus::kOutOfMemory;
  status = ConvertBitmapPixels(description, data);
  if (status != BitmapStatus::kOk) {
    std::free(data);
    return status;
  }
  RgbImage* image = static_cast<RgbImage*>(std::malloc(sizeof(RgbImage)));
  if (!image) {
    std::free(data);
    return BitmapStatus::kOutOfMemory;
  }
  image->width = description.width;
  image->height = static_cast<int32_t>(rows);
  image->data = data;
  *out = image;
  return BitmapStatus::kOk;
}

void FreeRgbImage(RgbImage* image) {
  if (!image) return;
  std::free(image->data);
  image->data = nullptr;
  std::free(image);
}

void FormatOpenFailure(const char* path, char* out) {
  static const char kPrefix[] = "Failed to open DIB file ";
  static const char kSuffix[] = ".\n";
  if (!path) path = "";
  const size_t room = kOpenFailureCapacity - 1 - (sizeof(kPrefix) - 1) - (sizeof(kSuffix) - 1);
  const size_t length = std::strlen(path);
  std::snprintf(out, kOpenFailureCapacity, "%s%.*s%s", kPrefix,
                static_cast<int>(length < room ? length : room), path, kSuffix);
}

RgbImage* LoadBitmapFile(const char* path) {
  MappedFile file;
  if (!path || !MapFileReadOnly(path, &file)) {
    char text[kOpenFailureCapacity];
    FormatOpenFailure(path, text);
    ShowMessageBox(FocusedWindow(), text, "Error", kMbOk);
    return nullptr;
  }
  return LoadMappedBitmap(&file);
}

RgbImage* LoadMappedBitmap(MappedFile* file) {
  RgbImage* image = nullptr;
  const BitmapStatus status = DecodeBitmap(file->data, file->size, &image);
  // Shown while the file is still mapped, at the point of failure.
  if (status != BitmapStatus::kOk)
    ShowMessageBox(FocusedWindow(), BitmapStatusMessage(status), "Error", kMbOk);
  UnmapFile(file);
  return image;
}

}  // namespace kelvara
