/*
 * Turns files into pictures and pictures back into files. ReadFileBytes loads a whole file;
 * DecodePicture and DecodeGifFrames then decode the bytes, GIFs through GifReader and everything
 * else through stb_image, with GIF screens widened to opaque RGBA. PngCrcProblem walks a PNG's
 * chunks on its own to find checksum mismatches. For output, EncodeBmp24 reorders pixels for the
 * plug-in's BMP writer, and WritePng encodes into memory before WriteFileBytes stores the bytes.
 * Each function returning bool reports failure as false with a reason in *error.
 */
#include "picture_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <stb_image.h>
#include <stb_image_write.h>

#include "gif_reader.h"
#include "image/bmp_writer.h"

namespace kelvara::pictures {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::error_code ignored;
  // Errors from is_directory are ignored; a path that does not exist then fails at fopen with
  // "cannot open".
  if (std::filesystem::is_directory(path, ignored)) {
    *error = path + " is a folder, not a picture file";
    return false;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  bytes->clear();
  uint8_t buffer[1 << 16];
  size_t got = 0;
  // Reads 64 KiB at a time until fread returns 0, which covers both end of file and a read error;
  // ferror then tells the two apart.
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    bytes->insert(bytes->end(), buffer, buffer + got);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool IsGif(const std::vector<uint8_t>& bytes) {
  // Only "GIF8" is compared, which matches both GIF87a and GIF89a; the six bytes required are the
  // length of the full version tag.
  return bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0;
}

namespace {
// stb_image takes the buffer's length as an int.
bool FitsDecoder(const std::vector<uint8_t>& bytes, std::string* error) {
  if (bytes.empty()) {
    *error = "the file is empty";
    return false;
  }
  // 0x7fffffff is the largest length the int cast in DecodePicture can hold.
  if (bytes.size() > 0x7fffffffu) {
    *error = "the file is too large";
    return false;
  }
  return true;
}

// Sets alpha to 255 on every pixel, so GIF frames reach callers in the same RgbaPicture form as
// stb_image's output.
RgbaPicture Opaque(const Picture& picture) {
  RgbaPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.rgba.resize(static_cast<size_t>(4) * picture.width * picture.height);
  for (size_t i = 0, n = static_cast<size_t>(picture.width) * picture.height; i < n; ++i) {
    std::memcpy(&out.rgba[4 * i], &picture.rgb[3 * i], 3);
    out.rgba[4 * i + 3] = 255;
  }
  return out;
}
}  // namespace

bool DecodePicture(const std::vector<uint8_t>& bytes, RgbaPicture* out, std::string* error) {
  // This runs before the GIF test, so an empty file fails with "the file is empty" whichever
  // decoder would have taken it.
  if (!FitsDecoder(bytes, error)) return false;
  if (IsGif(bytes)) {
    // The first frame, through the same decoder as animations.
    GifReader reader;
    if (!reader.Open(bytes, error)) return false;
    // Only the first frame is decoded; an empty Error means the file ended cleanly with no frames,
    // not that it was damaged.
    if (reader.Next() != GifReader::Step::kFrame) {
      *error = reader.Error().empty() ? "the GIF holds no frames" : reader.Error();
      return false;
    }
    *out = Opaque(reader.Screen());
    return true;
  }
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels makes stb convert every format to RGBA, whatever `channels` reports.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
  if (!pixels) {
    *error = stbi_failure_reason();
    return false;
  }
  out->width = width;
  out->height = height;
  // Copied out of stb's buffer, which is freed straight away.
  out->rgba.assign(pixels, pixels + static_cast<size_t>(4) * width * height);
  stbi_image_free(pixels);
  return true;
}

bool DecodeGifFrames(const std::vector<uint8_t>& bytes, std::vector<RgbaPicture>* frames,
                     std::vector<int>* delaysMs, std::string* error) {
  GifReader reader;
  if (!reader.Open(bytes, error)) return false;
  // The outputs are cleared only after Open succeeds; frames and delays stay paired index by
  // index.
  frames->clear();
  delaysMs->clear();
  while (true) {
    const GifReader::Step step = reader.Next();
    if (step == GifReader::Step::kEnd) return true;
    // A damaged frame fails the whole call, and the frames before it stay in *frames.
    if (step == GifReader::Step::kDamaged) {
      *error = reader.Error();
      return false;
    }
    frames->push_back(Opaque(reader.Screen()));
    delaysMs->push_back(reader.DelayMs());
  }
}

namespace {
uint32_t Crc32(const uint8_t* data, size_t size) {
  // table[n] is the CRC-32 of the single byte n, built from the reflected polynomial on the first
  // call.
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    made = true;
  }
  // The register starts at all ones and is inverted at the end, as PNG's CRC requires.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}
}  // namespace

std::string PngCrcProblem(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Any other kind of file returns empty, the same as a sound PNG.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return "";
  std::vector<std::string> bad;
  size_t at = 8;
  // A chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC, so 12 bytes besides the
  // data; the walk stops when fewer remain.
  while (bytes.size() - at >= 12) {
    const uint32_t length = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                            (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    // A length that reaches past the end stops the walk; written as a subtraction, a huge length
    // cannot overflow the comparison.
    if (length > bytes.size() - at - 12) break;
    const uint8_t* type = bytes.data() + at + 4;
    const uint8_t* stored = type + 4 + length;
    const uint32_t expected = (uint32_t{stored[0]} << 24) | (uint32_t{stored[1]} << 16) |
                              (uint32_t{stored[2]} << 8) | stored[3];
    const std::string name(reinterpret_cast<const char*>(type), 4);
    // The CRC covers the type and the data but not the length; each chunk type is listed once, so
    // three bad IDAT chunks give just "IDAT".
    if (Crc32(type, 4 + static_cast<size_t>(length)) != expected &&
        std::find(bad.begin(), bad.end(), name) == bad.end())
      bad.push_back(name);
    at += 12 + static_cast<size_t>(length);
    // Bytes after IEND are not examined.
    if (name == "IEND") break;
  }
  if (bad.empty()) return "";
  std::string list;
  for (const std::string& name : bad) list += (list.empty() ? "" : ", ") + name;
  return "bad checksum (CRC) in chunk " + list + ": the file is damaged and may show wrong pixels";
}

std::vector<uint8_t> EncodeBmp24(const Picture& picture) {
  // The file's order: rows bottom first, blue before red.
  std::vector<uint8_t> bgr;
  bgr.reserve(picture.rgb.size());
  // Rows run bottom to top and each pixel becomes B, G, R: an RGB pixel (10, 20, 30) is stored as
  // 30, 20, 10.
  for (int row = picture.height - 1; row >= 0; --row)
    for (const uint8_t* in = picture.At(0, row); in < picture.At(0, row) + 3 * picture.width;
         in += 3)
      bgr.insert(bgr.end(), {in[2], in[1], in[0]});
  // The kelvara:: qualifier selects the plug-in's writer rather than this function of the same
  // name.
  return kelvara::EncodeBmp24(picture.width, picture.height, bgr.data());
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    *error = "cannot create " + path;
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose flushes buffered data, so its failure also counts; it still runs after a short write,
  // so the file is always closed.
  written = std::fclose(out) == 0 && written;
  if (!written) *error = "cannot write " + path;
  return written;
}

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
  std::vector<uint8_t> bytes;
  // stb calls this for each piece of encoded output, and it appends the piece to the vector passed
  // as context.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // A stride of 3 * width with rows top first matches Picture's layout exactly.
  if (!stbi_write_png_to_func(append, &bytes, picture.width, picture.height, 3, picture.rgb.data(),
                              3 * picture.width)) {
    *error = "cannot encode the PNG picture";
    return false;
  }
  return WriteFileBytes(path, bytes, error);
}

}  // namespace kelvara::pictures
