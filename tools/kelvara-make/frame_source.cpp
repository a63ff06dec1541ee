#include "frame_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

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

bool ReadGif(const std::string& path, const std::vector<uint8_t>& bytes, FrameSet* out,
             std::string* error) {
  std::vector<RgbaPicture> frames;
  if (!pictures::DecodeGifFrames(bytes, &frames, &out->delaysMs, error)) {
    *error = "cannot decode " + path + ": " + *error;
    return false;
  }
  for (const RgbaPicture& frame : frames) out->frames.push_back(pictures::ComposeOverBlack(frame));
  out->source = std::to_string(frames.size()) + " frame(s) of the GIF " + FileName(path);
  return true;
}

bool ReadOne(const std::string& path, RgbaPicture* picture, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!pictures::ReadFileBytes(path, &bytes, error)) return false;
  if (!pictures::DecodePicture(bytes, picture, error)) {
    *error = "cannot decode " + path + ": " + *error;
    return false;
  }
  return true;
}

bool ReadGrid(const MakeOptions& options, FrameSet* out, std::string* error) {
  const std::string& path = options.inputs[0];
  RgbaPicture sheet;
  if (!ReadOne(path, &sheet, error)) return false;
  if (sheet.width % options.gridColumns != 0 || sheet.height % options.gridRows != 0) {
    *error = "the grid " + std::to_string(options.gridColumns) + "x" +
             std::to_string(options.gridRows) + " does not divide " + path + " (" +
             SizeText(sheet.width, sheet.height) + ") into whole frames";
    return false;
  }
  const int width = sheet.width / options.gridColumns;
  const int height = sheet.height / options.gridRows;
  for (int row = 0; row < options.gridRows; ++row)
    for (int column = 0; column < options.gridColumns; ++column)
      out->frames.push_back(pictures::ComposeOverBlack(
          pictures::Cut(sheet, column * width, row * height, width, height)));
  out->source = std::to_string(out->frames.size()) + " frames cut from " + FileName(path);
  return true;
}

bool ReadList(const MakeOptions& options, FrameSet* out, std::string* error) {
  std::vector<std::string> paths = options.inputs;
  std::stable_sort(paths.begin(), paths.end(), NaturalLess);
  for (const std::string& path : paths) {
    RgbaPicture picture;
    if (!ReadOne(path, &picture, error)) return false;
    if (!out->frames.empty() &&
        (picture.width != out->frames[0].width || picture.height != out->frames[0].height)) {
      *error = path + " is " + SizeText(picture.width, picture.height) + " but " + paths[0] +
               " is " + SizeText(out->frames[0].width, out->frames[0].height) +
               ": every frame must have the same size";
      return false;
    }
    out->frames.push_back(pictures::ComposeOverBlack(picture));
  }
  out->source = std::to_string(out->frames.size()) + " picture(s) from " + FileName(paths.front()) +
                (paths.size() > 1 ? " to " + FileName(paths.back()) : "");
  return true;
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
      const size_t iLength = iEnd - iStart, jLength = jEnd - jStart;
      if (iLength != jLength) return iLength < jLength;
      const int order = a.compare(iStart, iLength, b, jStart, jLength);
      if (order != 0) return order < 0;
      i = iEnd;
      j = jEnd;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

bool ReadFrames(const MakeOptions& options, FrameSet* frames, std::string* error) {
  frames->frames.clear();
  frames->delaysMs.clear();
  bool read = false;
  if (options.gridColumns) {
    read = ReadGrid(options, frames, error);
  } else if (options.inputs.size() == 1) {
    std::vector<uint8_t> bytes;
    if (!pictures::ReadFileBytes(options.inputs[0], &bytes, error)) return false;
    if (pictures::IsGif(bytes)) {
      read = ReadGif(options.inputs[0], bytes, frames, error);
    } else {
      read = ReadList(options, frames, error);
    }
  } else {
    read = ReadList(options, frames, error);
  }
  if (read && frames->frames.empty()) {
    *error = "no frames in " + options.inputs[0];
    return false;
  }
  return read;
}

int NearestPowerOfTwo(int side) {
  int power = 1;
  while (power < 512 && power * 2 <= side) power *= 2;
  // `power` is the largest not above the side; the next one may be nearer.
  if (power < 512 && side - power >= power * 2 - side) power *= 2;
  return power;
}

void ChooseFrameSize(const MakeOptions& options, int sourceWidth, int sourceHeight, int* width,
                     int* height) {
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
