// The frames of a new animation, read from its inputs: one animated GIF,
// several pictures in natural order, or one picture cut into a grid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "make_options.h"
#include "picture.h"

namespace kelvara::make {

// The frames of the inputs one after another, so that only one frame (and,
// for a GIF, its screen) is held at a time whatever their number.
class FrameReader {
 public:
  FrameReader();
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // Reads what tells the frames' size and number: the GIF's header and
  // block structure, the first picture of a list, the whole sprite sheet.
  // False with one message for an unreadable file or folder, a file that is
  // not a picture, a GIF that cannot be shown, or a grid that does not
  // divide the picture.
  bool Open(const MakeOptions& options, std::string* error);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The frames the inputs hold (a GIF's as it declares them).
  int Count() const { return count_; }

  // The next frame, composed over black at the source's size. False at the
  // end with `*error` empty, or with one message: pictures of different
  // sizes, an unreadable picture, a damaged GIF frame.
  bool Next(pictures::Picture* frame, std::string* error);
  int FramesRead() const { return framesRead_; }
  // The last failure was a GIF frame after the first that could not be
  // decoded: the frames before it are good.
  bool Damaged() const { return damaged_; }

  const std::vector<int>& DelaysMs() const { return delaysMs_; }  // a GIF's; else empty
  // What the frames read so far came from, for people.
  std::string Source() const;
  // Things to tell the author though the frames were read, one a line.
  std::vector<std::string> Warnings() const;

 private:
  struct Gif;
  bool ReadPicture(const std::string& path, pictures::RgbaPicture* picture, std::string* error);

  enum class Kind { kGif, kList, kGrid } kind_ = Kind::kList;
  std::unique_ptr<Gif> gif_;
  std::vector<std::string> paths_;
  pictures::RgbaPicture held_;  // the sheet of a grid, the first picture of a list
  int width_ = 0;
  int height_ = 0;
  int count_ = 0;
  int columns_ = 0;
  int framesRead_ = 0;
  bool damaged_ = false;
  std::vector<int> delaysMs_;
  std::vector<std::string> warnings_;
};

// Natural order: runs of digits compare as numbers, so "f2" comes before
// "f10"; the rest compares character by character.
bool NaturalLess(const std::string& a, const std::string& b);

// Each side to the nearest power of two, at most 512 (a tie goes up), unless
// the options ask for a size or to keep it.
void ChooseFrameSize(const MakeOptions& options, int sourceWidth, int sourceHeight, int* width,
                     int* height);
int NearestPowerOfTwo(int side);

}  // namespace kelvara::make
