// Reads an animated GIF one frame at a time and composes each frame onto the
// logical screen the way web browsers show it, so that memory stays at a few
// screens whatever the number of frames:
//   - the screen starts transparent, and the background colour is ignored;
//   - disposal 2 clears the frame's rectangle to transparent, disposal 3
//     puts back what was under it, 0 and 1 (and the unassigned 4 to 7) keep it;
//   - a frame's transparent index comes from its own Graphic Control
//     Extension only;
//   - frames are clipped to the screen; interlaced frames are put in order;
//   - image data need not start with a clear code, and a full code table
//     that is not cleared ("deferred clear") goes on with 12-bit codes;
//   - a GIF without any colour table shows its indices as greys, from
//     black to white over the range its LZW code size allows (the format
//     leaves this open; ImageMagick shows black and complains).
// Transparent pixels come out black: Kelvara frames have no transparency and
// kelvara-make composes everything over black.
//
// The decoder is our own rather than giflib's: the Windows tree has no
// giflib, and one decoder in both trees keeps kelvara-make.exe's frames
// identical to the native tool's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace kelvara::pictures {

// Screens larger than this, or files whose frames together would compose
// (or, being larger than the screen, decode) more pixels, are refused
// before anything is allocated: no real animation comes near, and a few
// hundred bytes can declare them.
constexpr int64_t kGifMaxScreenPixels = int64_t{1} << 25;    // 8192 x 4096
constexpr int64_t kGifMaxComposedPixels = int64_t{1} << 31;  // e.g. 1000 frames of 1080p

class GifReader {
 public:
  enum class Step { kFrame, kEnd, kDamaged };

  // Reads the header and walks the file's blocks without decoding pixels,
  // counting the frames. False with one reason for a file that is not a GIF,
  // a zero or oversized screen, a frame of zero size, or a file that holds no
  // frame at all. `bytes` must outlive the reader.
  bool Open(const std::vector<uint8_t>& bytes, std::string* error);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The frames whose image descriptor the file holds, complete or not.
  int DeclaredFrames() const { return declaredFrames_; }

  // Decodes the next frame and composes it onto the screen. kFrame: Screen()
  // and DelayMs() describe it. kEnd: no more frames. kDamaged: Error() says
  // what is wrong with frame FramesRead() + 1; the screen is undefined.
  Step Next();
  const Picture& Screen() const { return screen_; }
  int DelayMs() const { return delayMs_; }
  int FramesRead() const { return framesRead_; }
  const std::string& Error() const { return error_; }
  // Things a person should know though the frames were decoded, one a line.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  struct Control {
    int disposal = 0;
    int transparent = -1;
    int delayCs = 0;
  };
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;  // clipped to the screen
  };

  bool Walk(std::string* error);
  Step Damaged(const std::string& what);
  bool ReadImage(const Control& control);
  bool SkipSubBlocks();
  void Dispose();

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t at_ = 0;
  size_t firstBlock_ = 0;
  int width_ = 0;
  int height_ = 0;
  int declaredFrames_ = 0;
  int64_t decodedPixels_ = 0;           // the frames' own sizes, added up
  std::vector<uint8_t> globalPalette_;  // 3 bytes an entry; empty without one
  Picture screen_;
  // What the previous frame asks for before the next one is drawn.
  int pendingDisposal_ = 0;
  Rect pendingRect_;
  std::vector<uint8_t> saved_;  // the rectangle under a frame with disposal 3
  int delayMs_ = 0;
  int framesRead_ = 0;
  int shortFrames_ = 0;
  std::string error_;
  std::vector<std::string> warnings_;
};

}  // namespace kelvara::pictures
