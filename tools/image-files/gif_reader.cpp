#include "gif_reader.h"

#include <algorithm>
#include <cstring>

namespace kelvara::pictures {
namespace {

constexpr int kMaxCodes = 4096;  // 12-bit LZW codes

int Read16(const uint8_t* p) {
  return p[0] | (p[1] << 8);
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// The LZW decoder of one frame's image data. Codes are read across the data
// sub-blocks; each string of indices goes out in order through `emit`.
class LzwDecoder {
 public:
  LzwDecoder(const uint8_t* data, size_t size, size_t at, int minimumCodeSize)
      : data_(data), size_(size), at_(at), minimum_(minimumCodeSize) {
    Reset();
  }

  // Decodes until `wanted` indices have gone out, the end code, or the end
  // of the data sub-blocks. False with `*error` for a code not in the table
  // or data that ends inside the sub-blocks.
  template <typename Emit>
  bool Run(size_t wanted, Emit emit, size_t* produced, std::string* error) {
    const int clear = 1 << minimum_;
    const int end = clear + 1;
    *produced = 0;
    uint8_t stack[kMaxCodes];
    while (*produced < wanted) {
      int code = 0;
      if (!ReadCode(&code, error)) return false;
      if (code < 0) return true;  // the sub-blocks ended
      if (code == clear) {
        Reset();
        continue;
      }
      if (code == end) return true;
      int length = 0;
      if (previous_ < 0) {
        // The first code after a clear, or of data that starts without one.
        if (code >= clear) {
          *error = "bad LZW data (code " + std::to_string(code) + " before any string)";
          return false;
        }
        stack[length++] = static_cast<uint8_t>(code);
        first_ = code;
      } else {
        int walk = code;
        if (code < next_) {
          // A string already in the table.
        } else if (code == next_ && next_ < kMaxCodes) {
          // The string being defined: the previous one and its own first index.
          stack[length++] = static_cast<uint8_t>(first_);
          walk = previous_;
        } else {
          *error = "bad LZW data (code " + std::to_string(code) + " not yet defined)";
          return false;
        }
        while (walk >= clear) {
          stack[length++] = suffix_[walk];
          walk = prefix_[walk];
        }
        stack[length++] = static_cast<uint8_t>(walk);
        first_ = walk;
        // A full table stays as it is until a clear code ("deferred clear").
        if (next_ < kMaxCodes) {
          prefix_[next_] = static_cast<uint16_t>(previous_);
          suffix_[next_] = static_cast<uint8_t>(first_);
          ++next_;
          if (next_ == (1 << codeSize_) && codeSize_ < 12) ++codeSize_;
        }
      }
      previous_ = code;
      // The stack holds the string backwards.
      while (length > 0 && *produced < wanted) {
        emit(stack[--length]);
        ++*produced;
      }
    }
    return true;
  }

  // Skips what is left of the sub-blocks, up to the terminator. False when
  // the file ends first.
  bool Finish(size_t* after) {
    size_t at = at_ + blockLeft_;
    while (true) {
      if (at >= size_) return false;
      const size_t length = data_[at++];
      if (length == 0) break;
      at += length;
    }
    *after = at;
    return true;
  }

 private:
  void Reset() {
    codeSize_ = minimum_ + 1;
    next_ = (1 << minimum_) + 2;
    previous_ = -1;
  }

  // The next code, or -1 at the end of the sub-blocks.
  bool ReadCode(int* code, std::string* error) {
    while (bitCount_ < codeSize_) {
      if (blockLeft_ == 0) {
        if (ended_) {
          *code = -1;
          return true;
        }
        if (at_ >= size_) {
          *error = "the file ends inside the frame's image data";
          return false;
        }
        blockLeft_ = data_[at_++];
        if (blockLeft_ == 0) {
          // The terminator: put back, so that Finish finds it.
          --at_;
          ended_ = true;
          *code = -1;
          return true;
        }
      }
      if (at_ >= size_) {
        *error = "the file ends inside the frame's image data";
        return false;
      }
      bits_ |= static_cast<uint32_t>(data_[at_++]) << bitCount_;
      bitCount_ += 8;
      --blockLeft_;
    }
    *code = static_cast<int>(bits_ & ((1u << codeSize_) - 1));
    bits_ >>= codeSize_;
    bitCount_ -= codeSize_;
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_;
  size_t blockLeft_ = 0;
  bool ended_ = false;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  int minimum_;
  int codeSize_ = 0;
  int next_ = 0;
  int previous_ = -1;
  int first_ = 0;
  uint16_t prefix_[kMaxCodes] = {};
  uint8_t suffix_[kMaxCodes] = {};
};

}  // namespace

bool GifReader::Open(const std::vector<uint8_t>& bytes, std::string* error) {
  data_ = bytes.data();
  size_ = bytes.size();
  if (size_ < 13 ||
      (std::memcmp(data_, "GIF87a", 6) != 0 && std::memcmp(data_, "GIF89a", 6) != 0)) {
    *error = size_ == 0 ? "the file is empty" : "not a GIF file";
    return false;
  }
  width_ = Read16(data_ + 6);
  height_ = Read16(data_ + 8);
  if (width_ == 0 || height_ == 0) {
    *error = "the GIF's screen is " + SizeText(width_, height_) + " pixels: nothing to show";
    return false;
  }
  const int64_t area = int64_t{width_} * height_;
  if (area > kGifMaxScreenPixels) {
    *error = "the GIF's screen of " + SizeText(width_, height_) + " pixels is larger than " +
             std::to_string(kGifMaxScreenPixels) + " pixels";
    return false;
  }
  at_ = 13;
  const uint8_t flags = data_[10];
  if (flags & 0x80) {
    const size_t paletteBytes = static_cast<size_t>(3) << ((flags & 7) + 1);
    if (size_ - at_ < paletteBytes) {
      *error = "the file ends inside its colour table";
      return false;
    }
    globalPalette_.assign(data_ + at_, data_ + at_ + paletteBytes);
    at_ += paletteBytes;
  }
  firstBlock_ = at_;
  if (!Walk(error)) return false;
  if (declaredFrames_ == 0) {
    *error = "the GIF holds no frames";
    return false;
  }
  if (area * declaredFrames_ > kGifMaxComposedPixels) {
    *error = "the GIF declares " + std::to_string(declaredFrames_) + " frames of " +
             SizeText(width_, height_) + " pixels, more than the " +
             std::to_string(kGifMaxComposedPixels) + " pixels kelvara-make composes";
    return false;
  }
  if (decodedPixels_ > kGifMaxComposedPixels) {
    // Frames larger than the screen are clipped, but decoded whole first.
    *error = "the GIF's frames hold " + std::to_string(decodedPixels_) + " pixels, more than the " +
             std::to_string(kGifMaxComposedPixels) + " pixels kelvara-make decodes";
    return false;
  }
  screen_ = Picture(width_, height_);
  return true;
}

// Counts the image descriptors and checks their sizes, following the block
// structure only. Damage is left for Next to find in its turn, so that the
// frames before it can still be kept.
bool GifReader::Walk(std::string* error) {
  size_t at = firstBlock_;
  while (at < size_) {
    const uint8_t kind = data_[at++];
    if (kind == 0x21) {
      if (at >= size_) return true;
      ++at;  // the label
    } else if (kind == 0x2C) {
      if (size_ - at < 9) {
        ++declaredFrames_;
        return true;
      }
      const int width = Read16(data_ + at + 4), height = Read16(data_ + at + 6);
      ++declaredFrames_;
      decodedPixels_ += int64_t{width} * height;
      if (width == 0 || height == 0) {
        *error = "frame " + std::to_string(declaredFrames_) + " is " + SizeText(width, height) +
                 " pixels";
        return false;
      }
      const uint8_t flags = data_[at + 8];
      at += 9;
      if (flags & 0x80) at += static_cast<size_t>(3) << ((flags & 7) + 1);
      ++at;  // the LZW code size
    } else {
      return true;  // the trailer, or no block at all: Next says which
    }
    while (at < size_) {
      const size_t length = data_[at++];
      if (length == 0) break;
      at += length;
    }
  }
  return true;
}

GifReader::Step GifReader::Damaged(const std::string& what) {
  error_ = "frame " + std::to_string(framesRead_ + 1) + " is damaged: " + what;
  return Step::kDamaged;
}

bool GifReader::SkipSubBlocks() {
  while (true) {
    if (at_ >= size_) return false;
    const size_t length = data_[at_++];
    if (length == 0) return true;
    if (size_ - at_ < length) return false;
    at_ += length;
  }
}

GifReader::Step GifReader::Next() {
  if (!data_) return Step::kEnd;
  Control control;
  while (true) {
    if (at_ >= size_) {
      // No trailer: browsers show what came before, so do we, but say so.
      if (at_ == size_)
        warnings_.push_back("the GIF ends after frame " + std::to_string(framesRead_) +
                            " without its end mark; it may have been cut short");
      at_ = size_ + 1;
      return Step::kEnd;
    }
    const uint8_t kind = data_[at_];
    if (kind == 0x3B) {
      at_ = size_ + 1;
      return Step::kEnd;
    }
    if (kind == 0x21) {
      if (size_ - at_ < 2) return Damaged("the file ends inside an extension");
      const uint8_t label = data_[at_ + 1];
      at_ += 2;
      if (label == 0xF9 && at_ < size_ && data_[at_] >= 4 && size_ - at_ >= 5) {
        const uint8_t* block = data_ + at_ + 1;
        control.disposal = (block[0] >> 2) & 7;
        control.transparent = (block[0] & 1) ? block[3] : -1;
        control.delayCs = Read16(block + 1);
      }
      if (!SkipSubBlocks()) return Damaged("the file ends inside an extension");
      continue;
    }
    if (kind == 0x2C) {
      if (!ReadImage(control)) return Step::kDamaged;
      ++framesRead_;
      return Step::kFrame;
    }
    // Anything else between blocks: browsers take it as the end.
    warnings_.push_back("the GIF holds no valid block after frame " + std::to_string(framesRead_) +
                        " (byte " + std::to_string(at_) + "); the animation ends there");
    at_ = size_ + 1;
    return Step::kEnd;
  }
}

void GifReader::Dispose() {
  const Rect& r = pendingRect_;
  if (r.width <= 0 || r.height <= 0) {
    // A frame wholly off the screen leaves nothing to undo.
  } else if (pendingDisposal_ == 2) {
    for (int y = r.y; y < r.y + r.height; ++y)
      std::memset(screen_.At(r.x, y), 0, static_cast<size_t>(3) * r.width);
  } else if (pendingDisposal_ == 3) {
    for (int y = r.y; y < r.y + r.height; ++y)
      std::memcpy(screen_.At(r.x, y), saved_.data() + static_cast<size_t>(3) * r.width * (y - r.y),
                  static_cast<size_t>(3) * r.width);
  }
  pendingDisposal_ = 0;
}

bool GifReader::ReadImage(const Control& control) {
  if (size_ - at_ < 10) {
    Damaged("the file ends inside its image descriptor");
    return false;
  }
  const uint8_t* descriptor = data_ + at_ + 1;
  const int left = Read16(descriptor), top = Read16(descriptor + 2);
  const int width = Read16(descriptor + 4), height = Read16(descriptor + 6);
  const uint8_t flags = descriptor[8];
  at_ += 10;
  const bool interlaced = (flags & 0x40) != 0;
  uint8_t palette[256 * 3] = {};
  int paletteEntries = 0;
  if (flags & 0x80) {
    paletteEntries = 2 << (flags & 7);
    const size_t paletteBytes = static_cast<size_t>(3) * paletteEntries;
    if (size_ - at_ < paletteBytes) {
      Damaged("the file ends inside its colour table");
      return false;
    }
    std::memcpy(palette, data_ + at_, paletteBytes);
    at_ += paletteBytes;
  } else if (!globalPalette_.empty()) {
    paletteEntries = static_cast<int>(globalPalette_.size() / 3);
    std::memcpy(palette, globalPalette_.data(), globalPalette_.size());
  }
  if (at_ >= size_) {
    Damaged("the file ends before its image data");
    return false;
  }
  const int codeSize = data_[at_++];
  if (codeSize < 2 || codeSize > 8) {
    Damaged("bad LZW code size " + std::to_string(codeSize));
    return false;
  }
  if (paletteEntries == 0) {
    // No colour table anywhere: greys over the range the code size allows.
    const int levels = 1 << codeSize;
    for (int i = 0; i < levels; ++i)
      std::memset(palette + 3 * i, levels > 1 ? i * 255 / (levels - 1) : 0, 3);
  }

  // What the previous frame asked for, then what this one needs kept.
  Dispose();
  Rect rect;
  rect.x = std::min(left, width_);
  rect.y = std::min(top, height_);
  rect.width = std::min(left + width, width_) - rect.x;
  rect.height = std::min(top + height, height_) - rect.y;
  if (control.disposal == 3 && rect.width > 0 && rect.height > 0) {
    saved_.resize(static_cast<size_t>(3) * rect.width * rect.height);
    for (int y = 0; y < rect.height; ++y)
      std::memcpy(saved_.data() + static_cast<size_t>(3) * rect.width * y,
                  screen_.At(rect.x, rect.y + y), static_cast<size_t>(3) * rect.width);
  }

  // Rows are decoded into `row` and drawn as each fills; interlaced frames
  // come in four passes.
  std::vector<uint8_t> row(static_cast<size_t>(width));
  int column = 0, pass = 0, y = 0;
  static const int kPassStart[4] = {0, 4, 2, 1};
  static const int kPassStep[4] = {8, 8, 4, 2};
  auto drawRow = [&](int count) {
    const int screenY = top + y;
    if (screenY < height_) {
      for (int x = 0; x < std::min(count, rect.width); ++x) {
        const uint8_t index = row[x];
        if (index == control.transparent) continue;
        std::memcpy(screen_.At(rect.x + x, screenY), palette + 3 * index, 3);
      }
    }
    if (interlaced) {
      y += kPassStep[pass];
      while (y >= height && pass < 3) {
        ++pass;
        y = kPassStart[pass];
      }
    } else {
      ++y;
    }
  };
  auto emit = [&](uint8_t index) {
    row[column] = index;
    if (++column == width) {
      column = 0;
      drawRow(width);
    }
  };
  LzwDecoder lzw(data_, size_, at_, codeSize);
  const size_t pixels = static_cast<size_t>(width) * height;
  size_t produced = 0;
  std::string problem;
  if (!lzw.Run(pixels, emit, &produced, &problem)) {
    Damaged(problem);
    return false;
  }
  // A frame whose data ends early keeps what it drew; the rest shows the
  // frame below, as in browsers.
  if (produced < pixels) {
    if (column > 0) drawRow(column);
    if (++shortFrames_ == 1)
      warnings_.push_back("frame " + std::to_string(framesRead_ + 1) + " holds " +
                          std::to_string(produced) + " of its " + std::to_string(pixels) +
                          " pixels; the rest shows the frame below");
  }
  if (!lzw.Finish(&at_)) {
    Damaged("the file ends inside the frame's image data");
    return false;
  }
  pendingDisposal_ = control.disposal;
  pendingRect_ = rect;
  delayMs_ = control.delayCs * 10;
  return true;
}

}  // namespace kelvara::pictures
