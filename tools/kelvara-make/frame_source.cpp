/*
 * Reads a new animation's frames one at a time from the input kind that Open chooses: one GIF
 * decoded frame by frame, a list of pictures in natural order each read when its turn comes, or
 * one picture cut into a grid. Open fixes the size and count and must come before Next. Next hands
 * out frames composed over black and counts them in framesRead_. The grid position, the list index
 * and Source all depend on that count. The file also holds natural ordering and the power-of-two
 * size choice.
 */
#include "frame_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "gif_reader.h"
#include "picture_files.h"

namespace kelvara::make {
namespace {

using pictures::Picture;
using pictures::RgbaPicture;

// A file's name without its folder, for the settings file's comment.
std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && digit(a[iEnd])) ++iEnd;
      while (jEnd < b.size() && digit(b[jEnd])) ++jEnd;
      // Compare the numbers by value: skip leading zeros, then the longer is
      // larger, then digit by digit.
      size_t iStart = i, jStart = j;
      while (iStart + 1 < iEnd && a[iStart] == '0') ++iStart;
      while (jStart + 1 < jEnd && b[jStart] == '0') ++jStart;
      // Trace for "f010" and "f9": the leading zero is skipped, so "10" has length 2 against "9"
      // with length 1, and "f9" comes first. The skip always keeps one digit, so "000" compares as
      // "0".
      const size_t iLength = iEnd - iStart, jLength = jEnd - jStart;
      if (iLength != jLength) return iLength < jLength;
      const int order = a.compare(iStart, iLength, b, jStart, jLength);
      if (order != 0) return order < 0;
      i = iEnd;
      j = jEnd;
    } else {
      // Characters are compared as unsigned bytes, so bytes above 127 sort after ASCII.
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  // When one side runs out, the shorter remainder comes first, so "f" sorts before "f1". Equal
  // strings, and names like "f01" and "f1", give false both ways.
  return a.size() - i < b.size() - j;
}

struct FrameReader::Gif {
  std::string path;
  std::vector<uint8_t> bytes;
  pictures::GifReader reader;
};

FrameReader::FrameReader() = default;
FrameReader::~FrameReader() = default;

// A decode failure is prefixed with the path. A PNG CRC problem does not fail the read; it only
// becomes a warning.
bool FrameReader::ReadPicture(const std::string& path, RgbaPicture* picture, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!pictures::ReadFileBytes(path, &bytes, error)) return false;
  if (!pictures::DecodePicture(bytes, picture, error)) {
    *error = "cannot decode " + path + ": " + *error;
    return false;
  }
  const std::string crc = pictures::PngCrcProblem(bytes);
  if (!crc.empty()) warnings_.push_back(path + ": " + crc);
  return true;
}

// A nonzero gridColumns selects the grid; otherwise one GIF file selects the GIF reader; anything
// else is a list. The first input path is read in every case.
bool FrameReader::Open(const MakeOptions& options, std::string* error) {
  paths_ = options.inputs;
  if (options.gridColumns) {
    kind_ = Kind::kGrid;
    const std::string& path = paths_[0];
    if (!ReadPicture(path, &held_, error)) return false;
    // Example: a 256 x 64 sheet with a 4 x 1 grid gives four 64 x 64 frames; a 4 x 3 grid fails
    // because 64 % 3 is not 0.
    if (held_.width % options.gridColumns != 0 || held_.height % options.gridRows != 0) {
      *error = "the grid " + std::to_string(options.gridColumns) + "x" +
               std::to_string(options.gridRows) + " does not divide " + path + " (" +
               SizeText(held_.width, held_.height) + ") into whole frames";
      return false;
    }
    columns_ = options.gridColumns;
    width_ = held_.width / options.gridColumns;
    height_ = held_.height / options.gridRows;
    count_ = options.gridColumns * options.gridRows;
    return true;
  }
  // A single file that is not a GIF falls through to the list path, where ReadPicture reads its
  // bytes again.
  if (paths_.size() == 1) {
    auto gif = std::make_unique<Gif>();
    gif->path = paths_[0];
    if (!pictures::ReadFileBytes(gif->path, &gif->bytes, error)) return false;
    if (pictures::IsGif(gif->bytes)) {
      if (!gif->reader.Open(gif->bytes, error)) {
        *error = "cannot decode " + gif->path + ": " + *error;
        return false;
      }
      kind_ = Kind::kGif;
      width_ = gif->reader.Width();
      height_ = gif->reader.Height();
      // This is the GIF's declared count. Next stops at the reader's end, not at count_.
      count_ = gif->reader.DeclaredFrames();
      gif_ = std::move(gif);
      return true;
    }
  }
  kind_ = Kind::kList;
  // A stable sort keeps names of equal natural order, such as "f01" and "f1", in the order they
  // were given.
  std::stable_sort(paths_.begin(), paths_.end(), NaturalLess);
  // The first picture is read now to fix the size; Next reuses held_ for frame 0.
  if (!ReadPicture(paths_[0], &held_, error)) return false;
  width_ = held_.width;
  height_ = held_.height;
  count_ = static_cast<int>(paths_.size());
  return true;
}

bool FrameReader::Next(Picture* frame, std::string* error) {
  error->clear();
  if (kind_ == Kind::kGif) {
    using Step = pictures::GifReader::Step;
    const Step step = gif_->reader.Next();
    if (step == Step::kEnd) return false;
    if (step == Step::kDamaged) {
      // Only a failure after at least one good frame counts as damage; a failure at the first
      // frame is an ordinary error.
      damaged_ = framesRead_ > 0;
      *error = "cannot decode " + gif_->path + ": " + gif_->reader.Error();
      return false;
    }
    *frame = gif_->reader.Screen();
    delaysMs_.push_back(gif_->reader.DelayMs());
  } else if (framesRead_ >= count_) {
    return false;
  } else if (kind_ == Kind::kGrid) {
    // Frames go row by row: with 4 columns, frame index 5 is column 1, row 1.
    const int column = framesRead_ % columns_, row = framesRead_ / columns_;
    *frame = pictures::ComposeOverBlack(
        pictures::Cut(held_, column * width_, row * height_, width_, height_));
  } else {
    // Frame 0 is already in held_ from Open; each later picture replaces it.
    if (framesRead_ > 0) {
      const std::string& path = paths_[framesRead_];
      if (!ReadPicture(path, &held_, error)) return false;
      if (held_.width != width_ || held_.height != height_) {
        *error = path + " is " + SizeText(held_.width, held_.height) + " but " + paths_[0] +
                 " is " + SizeText(width_, height_) + ": every frame must have the same size";
        return false;
      }
    }
    *frame = pictures::ComposeOverBlack(held_);
  }
  ++framesRead_;
  return true;
}

std::string FrameReader::Source() const {
  switch (kind_) {
    case Kind::kGif:
      // Source counts only frames read so far, so it names what was actually written.
      return std::to_string(framesRead_) + " frame(s) of the GIF " + FileName(gif_->path);
    case Kind::kGrid:
      return std::to_string(framesRead_) + " frames cut from " + FileName(paths_[0]);
    case Kind::kList:
      break;
  }
  // The last name is that of the last frame read; before any read, the first name is used.
  return std::to_string(framesRead_) + " picture(s) from " + FileName(paths_.front()) +
         (paths_.size() > 1 ? " to " + FileName(paths_[framesRead_ > 0 ? framesRead_ - 1 : 0])
                            : "");
}

std::vector<std::string> FrameReader::Warnings() const {
  std::vector<std::string> all = warnings_;
  if (gif_)
    for (const std::string& warning : gif_->reader.Warnings())
      all.push_back(gif_->path + ": " + warning);
  return all;
}

// Traces: 300 stops at 256, and 44 is below 512 - 300 = 212, so it stays 256. For 384, 128 >= 128,
// so the tie goes up to 512. 700 caps at 512. A side of 0 or below gives 1.
int NearestPowerOfTwo(int side) {
  int power = 1;
  while (power < 512 && power * 2 <= side) power *= 2;
  // `power` is the largest not above the side; the next one may be nearer.
  if (power < 512 && side - power >= power * 2 - side) power *= 2;
  return power;
}

void ChooseFrameSize(const MakeOptions& options, int sourceWidth, int sourceHeight, int* width,
                     int* height) {
  // An explicit width wins over keepSize, and options.height is then taken as given.
  if (options.width) {
    *width = options.width;
    *height = options.height;
  } else if (options.keepSize) {
    *width = sourceWidth;
    *height = sourceHeight;
  } else {
    *width = NearestPowerOfTwo(sourceWidth);
    *height = NearestPowerOfTwo(sourceHeight);
  }
}

}  // namespace kelvara::make
