#include "image/bitmap_conversion.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The fast paths move pixels as little-endian words.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the bitmap conversion assumes a little-endian machine"
#endif

namespace kelvara {
namespace {

constexpr uint64_t kMaxBlockBytes = 0xffffffffu;

uint64_t StoredRowBytes(const BitmapDescription& d) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(d.width)) * d.bitCount + 7) / 8;
}

// Stored rows are padded to a multiple of 4 bytes.
uint64_t StoredRowStride(const BitmapDescription& d) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(d.width)) * d.bitCount + 31) / 32 * 4;
}

// Red, green and blue of a colour-table entry packed as the bytes R, G, B, 0.
uint32_t PackedColor(const uint8_t entry[4]) {
  return entry[2] | (static_cast<uint32_t>(entry[1]) << 8) |
         (static_cast<uint32_t>(entry[0]) << 16);
}

void Store3(uint8_t* d, uint32_t rgb) {
  d[0] = static_cast<uint8_t>(rgb);
  d[1] = static_cast<uint8_t>(rgb >> 8);
  d[2] = static_cast<uint8_t>(rgb >> 16);
}

// The row converters move whole words where they can. Some words store a
// byte or more beyond their pixel, which the next pixel then overwrites; the
// last pixels of a row are written byte by byte so that nothing spills into a
// neighbouring row (top-down files fill the block from the end).

void ConvertRow24(const uint8_t* s, uint8_t* d, uint32_t width) {
  uint32_t i = 0;
  for (; i + 4 <= width; i += 4, s += 12, d += 12) {
    uint32_t a, b, c;
    std::memcpy(&a, s, 4);      // B0 G0 R0 B1
    std::memcpy(&b, s + 4, 4);  // G1 R1 B2 G2
    std::memcpy(&c, s + 8, 4);  // R2 B3 G3 R3
    const uint32_t o0 = ((a >> 16) & 0xff) | (a & 0xff00) | ((a & 0xff) << 16) | ((b >> 8) << 24);
    const uint32_t o1 = (b & 0xff) | ((a >> 24) << 8) | ((c & 0xff) << 16) | (b & 0xff000000u);
    const uint32_t o2 =
        ((b >> 16) & 0xff) | (c & 0xff000000u) >> 16 | (c & 0xff0000) | ((c >> 8) & 0xff) << 24;
    std::memcpy(d, &o0, 4);
    std::memcpy(d + 4, &o1, 4);
    std::memcpy(d + 8, &o2, 4);
  }
  for (; i < width; ++i, s += 3, d += 3) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// Five pixels per 16-byte shuffle where the processor has SSSE3 (it is asked
// once, at run time, so the build needs no special flags). Each load and store
// covers one byte of the sixth pixel, so the loop stops six pixels before the
// row end and leaves the rest to the plain converter.
__attribute__((target("ssse3"))) void ConvertRow24Ssse3(const uint8_t* s, uint8_t* d,
                                                        uint32_t width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -128);
  uint32_t i = 0;
  for (; i + 6 <= width; i += 5, s += 15, d += 15) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(pixels, order));
  }
  ConvertRow24(s, d, width - i);
}

using Row24Function = void (*)(const uint8_t*, uint8_t*, uint32_t);
Row24Function PickRow24() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") ? &ConvertRow24Ssse3 : &ConvertRow24;
}
#else
using Row24Function = void (*)(const uint8_t*, uint8_t*, uint32_t);
Row24Function PickRow24() {
  return &ConvertRow24;
}
#endif

void ConvertRow8(const uint8_t* s, uint8_t* d, uint32_t width, const uint32_t* colors) {
  uint32_t i = 0;
  for (; i + 1 < width; ++i, d += 3) std::memcpy(d, &colors[s[i]], 4);
  Store3(d, colors[s[i]]);
}

// Two pixels per byte, high nibble first; `pairs` holds both colours of every
// byte value as six bytes.
void ConvertRow4(const uint8_t* s, uint8_t* d, uint32_t width, const uint64_t* pairs,
                 const uint32_t* colors) {
  uint32_t i = 0;
  for (; i + 2 < width; i += 2, d += 6) std::memcpy(d, &pairs[*s++], 8);
  for (int shift = 4; i < width; ++i, d += 3, shift -= 4) Store3(d, colors[(*s >> shift) & 15]);
}

// Eight pixels per byte, highest bit first; `octets` holds the 24 bytes of
// every byte value.
void ConvertRow1(const uint8_t* s, uint8_t* d, uint32_t width, const uint8_t (*octets)[24],
                 const uint32_t* colors) {
  uint32_t i = 0;
  for (; i + 8 <= width; i += 8, d += 24) std::memcpy(d, octets[*s++], 24);
  for (int bit = 7; i < width; ++i, d += 3, --bit) Store3(d, colors[(*s >> bit) & 1]);
}

// One colour channel of a 16- or 32-bit pixel: where its mask sits and how
// its value maps onto 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  uint8_t scale[256] = {};  // for channels of 8 bits or fewer
};

bool SetUpChannel(uint32_t mask, int bitCount, Channel* channel) {
  channel->mask = mask;
  if (mask == 0) return true;  // a channel the file does not store is 0
  if (bitCount < 32 && (mask >> bitCount) != 0) return false;
  while (!((mask >> channel->shift) & 1)) ++channel->shift;
  const uint32_t value = mask >> channel->shift;
  if (value & (value + 1)) return false;  // not one run of bits
  while ((value >> channel->bits) & 1) {
    ++channel->bits;
    if (channel->bits == 32) break;
  }
  if (channel->bits <= 8) {
    const uint32_t top = (1u << channel->bits) - 1;
    for (uint32_t v = 0; v <= top; ++v)
      channel->scale[v] = static_cast<uint8_t>((v * 255 + top / 2) / top);
  }
  return true;
}

uint8_t ChannelValue(const Channel& c, uint32_t pixel) {
  if (!c.mask) return 0;
  const uint32_t v = (pixel & c.mask) >> c.shift;
  return c.bits <= 8 ? c.scale[v] : static_cast<uint8_t>(v >> (c.bits - 8));
}

bool SetUpChannels(const BitmapDescription& d, Channel channels[3]) {
  for (int i = 0; i < 3; ++i)
    if (!SetUpChannel(d.masks[i], d.bitCount, &channels[i])) return false;
  return true;
}

void ConvertRowMasked(const uint8_t* s, uint8_t* d, uint32_t width, int bytesPerPixel,
                      const Channel* channels) {
  for (uint32_t i = 0; i < width; ++i, s += bytesPerPixel, d += 3) {
    uint32_t pixel = s[0] | (static_cast<uint32_t>(s[1]) << 8);
    if (bytesPerPixel == 4)
      pixel |= (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24);
    d[0] = ChannelValue(channels[0], pixel);
    d[1] = ChannelValue(channels[1], pixel);
    d[2] = ChannelValue(channels[2], pixel);
  }
}

void BuildColors(const BitmapDescription& d, uint32_t colors[256]) {
  // Indices past the file's colour table show black.
  for (int i = 0; i < 256; ++i) colors[i] = PackedColor(d.palette[i]);
}

// Run-length data, bottom-up only. Runs and literal pixels past the row end
// are dropped, a delta may skip pixels (left black), and the picture ends at
// the end-of-bitmap code or when its last row is passed.
BitmapStatus ConvertRunLength(const BitmapDescription& d, const uint32_t* colors, uint8_t* out) {
  const bool four = d.compression == kBiRle4;
  const uint32_t width = static_cast<uint32_t>(d.width);
  const uint32_t rows = BitmapRowCount(d);
  const size_t rowBytes = static_cast<size_t>(3) * width;
  std::memset(out, 0, rowBytes * rows);
  const uint8_t* p = d.pixels;
  const uint8_t* end = d.pixels + d.pixelBytes;
  uint32_t x = 0;
  uint32_t y = 0;
  auto put = [&](uint32_t index) {
    if (x < width) Store3(out + y * rowBytes + 3 * static_cast<size_t>(x), colors[index]);
    if (x <= width) ++x;
  };
  while (y < rows) {
    if (end - p < 2) return BitmapStatus::kConversionError;
    const uint32_t count = p[0];
    const uint32_t code = p[1];
    p += 2;
    if (count > 0) {
      for (uint32_t k = 0; k < count; ++k) put(four ? (k & 1 ? code & 15 : code >> 4) : code);
    } else if (code == 0) {
      x = 0;
      ++y;
    } else if (code == 1) {
      return BitmapStatus::kOk;
    } else if (code == 2) {
      if (end - p < 2) return BitmapStatus::kConversionError;
      x += p[0];
      if (x > width) x = width;
      y += p[1];
      p += 2;
    } else {
      // Literal pixels, padded to a whole 16-bit word.
      size_t bytes = four ? (code + 1) / 2 : code;
      bytes += bytes & 1;
      if (static_cast<size_t>(end - p) < bytes) return BitmapStatus::kConversionError;
      for (uint32_t k = 0; k < code; ++k)
        put(four ? (k & 1 ? p[k / 2] & 15 : p[k / 2] >> 4) : p[k]);
      p += bytes;
    }
  }
  return BitmapStatus::kOk;
}

}  // namespace

uint32_t BitmapRowCount(const BitmapDescription& d) {
  return d.height < 0 ? 0u - static_cast<uint32_t>(d.height) : static_cast<uint32_t>(d.height);
}

BitmapStatus CheckBitmapLayout(const BitmapDescription& d) {
  if (d.width <= 0 || d.height == 0) return BitmapStatus::kConversionError;
  switch (d.compression) {
    case kBiRgb:
      switch (d.bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
          break;
        default:
          return BitmapStatus::kConversionError;
      }
      break;
    case kBiBitfields: {
      if (d.bitCount != 16 && d.bitCount != 32) return BitmapStatus::kConversionError;
      Channel channels[3];
      if (!SetUpChannels(d, channels)) return BitmapStatus::kConversionError;
      break;
    }
    case kBiRle8:
    case kBiRle4:
      // Run-length data is stored bottom-up by definition.
      if (d.bitCount != (d.compression == kBiRle8 ? 8 : 4) || d.height < 0)
        return BitmapStatus::kConversionError;
      break;
    default:
      return BitmapStatus::kConversionError;
  }
  const uint64_t rows = BitmapRowCount(d);
  if (3 * static_cast<uint64_t>(d.width) * rows > kMaxBlockBytes) return BitmapStatus::kOutOfMemory;
  if (d.compression == kBiRgb || d.compression == kBiBitfields) {
    // The last row need not carry its padding.
    const uint64_t needed = StoredRowStride(d) * (rows - 1) + StoredRowBytes(d);
    if (needed > d.pixelBytes) return BitmapStatus::kConversionError;
  }
  return BitmapStatus::kOk;
}

BitmapStatus ConvertBitmapPixels(const BitmapDescription& d, uint8_t* out) {
  uint32_t colors[256];
  if (d.bitCount <= 8) BuildColors(d, colors);
  if (d.compression == kBiRle8 || d.compression == kBiRle4) return ConvertRunLength(d, colors, out);

  const uint32_t width = static_cast<uint32_t>(d.width);
  const uint32_t rows = BitmapRowCount(d);
  const size_t stride = static_cast<size_t>(StoredRowStride(d));
  const size_t rowBytes = static_cast<size_t>(3) * width;
  const bool topDown = d.height < 0;

  uint64_t pairs[256];
  uint8_t octets[256][24];
  Channel channels[3];
  if (d.bitCount == 4) {
    for (uint32_t v = 0; v < 256; ++v)
      pairs[v] = colors[v >> 4] | (static_cast<uint64_t>(colors[v & 15]) << 24);
  } else if (d.bitCount == 1) {
    for (uint32_t v = 0; v < 256; ++v)
      for (int bit = 7, k = 0; bit >= 0; --bit, ++k)
        Store3(octets[v] + 3 * k, colors[(v >> bit) & 1]);
  } else if (d.bitCount == 16 || d.bitCount == 32) {
    SetUpChannels(d, channels);
  }

  static const Row24Function row24 = PickRow24();
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* s = d.pixels + stride * r;
    // The image always starts with the bottom row of the picture.
    uint8_t* o = out + rowBytes * (topDown ? rows - 1 - r : r);
    switch (d.bitCount) {
      case 24:
        row24(s, o, width);
        break;
      case 8:
        ConvertRow8(s, o, width, colors);
        break;
      case 4:
        ConvertRow4(s, o, width, pairs, colors);
        break;
      case 1:
        ConvertRow1(s, o, width, octets, colors);
        break;
      default:
        ConvertRowMasked(s, o, width, d.bitCount / 8, channels);
        break;
    }
  }
  return BitmapStatus::kOk;
}

}  // namespace kelvara
