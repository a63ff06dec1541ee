#include "picture_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <stb_image.h>
#include <stb_image_write.h>

namespace kelvara::pictures {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool IsGif(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0;
}

namespace {
// stb_image takes the buffer's length as an int.
bool FitsDecoder(const std::vector<uint8_t>& bytes, std::string* error) {
  if (bytes.empty()) {
    *error = "the file is empty";
    return false;
  }
  if (bytes.size() > 0x7fffffffu) {
    *error = "the file is too large";
    return false;
  }
  return true;
}
}  // namespace

bool DecodePicture(const std::vector<uint8_t>& bytes, RgbaPicture* out, std::string* error) {
  if (!FitsDecoder(bytes, error)) return false;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
  if (!pixels) {
    *error = stbi_failure_reason();
    return false;
  }
  out->width = width;
  out->height = height;
  out->rgba.assign(pixels, pixels + static_cast<size_t>(4) * width * height);
  stbi_image_free(pixels);
  return true;
}

bool DecodeGifFrames(const std::vector<uint8_t>& bytes, std::vector<RgbaPicture>* frames,
                     std::vector<int>* delaysMs, std::string* error) {
  if (!FitsDecoder(bytes, error)) return false;
  int* delays = nullptr;
  int width = 0, height = 0, count = 0, channels = 0;
  stbi_uc* pixels = stbi_load_gif_from_memory(bytes.data(), static_cast<int>(bytes.size()), &delays,
                                              &width, &height, &count, &channels, 4);
  if (!pixels) {
    *error = stbi_failure_reason();
    return false;
  }
  const size_t frameBytes = static_cast<size_t>(4) * width * height;
  frames->clear();
  delaysMs->clear();
  for (int i = 0; i < count; ++i) {
    RgbaPicture frame;
    frame.width = width;
    frame.height = height;
    frame.rgba.assign(pixels + frameBytes * i, pixels + frameBytes * (i + 1));
    frames->push_back(std::move(frame));
    delaysMs->push_back(delays ? delays[i] : 0);
  }
  stbi_image_free(pixels);
  std::free(delays);  // stb_image allocates with malloc
  return true;
}

std::vector<uint8_t> EncodeBmp24(const Picture& picture) {
  const uint32_t rowBytes = (3u * picture.width + 3u) & ~3u;
  const uint32_t pixelBytes = rowBytes * picture.height;
  const uint32_t offset = 14 + 40;
  std::vector<uint8_t> file(offset + pixelBytes, 0);
  auto put16 = [&](size_t at, uint32_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  auto put32 = [&](size_t at, uint32_t value) {
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, offset + pixelBytes);
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(picture.width));
  put32(22, static_cast<uint32_t>(picture.height));  // positive: bottom row first
  put16(26, 1);
  put16(28, 24);
  put32(30, 0);  // uncompressed
  put32(34, pixelBytes);
  put32(38, 2835);  // 72 dots per inch
  put32(42, 2835);
  for (int row = 0; row < picture.height; ++row) {
    uint8_t* out = file.data() + offset + static_cast<size_t>(rowBytes) * row;
    const uint8_t* in = picture.At(0, picture.height - 1 - row);
    for (int x = 0; x < picture.width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return file;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    *error = "cannot create " + path;
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  written = std::fclose(out) == 0 && written;
  if (!written) *error = "cannot write " + path;
  return written;
}

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
  std::vector<uint8_t> bytes;
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &bytes, picture.width, picture.height, 3, picture.rgb.data(),
                              3 * picture.width)) {
    *error = "cannot encode the PNG picture";
    return false;
  }
  return WriteFileBytes(path, bytes, error);
}

}  // namespace kelvara::pictures
