/*
 * With giflib, writes an animated GIF whose viewers loop it forever. Open creates the file and
 * writes the screen descriptor and the loop block. AddFrame reduces each RGB frame to its own
 * 256-colour table and writes a control block with the frame's delay, then its rows. Close
 * finishes the file, and the destructor closes one left open. Calls go Open, then AddFrame per
 * frame, then Close. Without giflib, Available is false, Open and AddFrame refuse with a message,
 * and Close does nothing.
 */
#include "gif_writer.h"

#include <vector>

#if defined(KELVARA_HAVE_GIFLIB)
#include <gif_lib.h>
#endif

namespace kelvara::pictures {

#if defined(KELVARA_HAVE_GIFLIB)

namespace {
// Falls back to a generic text when giflib has no message for the code.
std::string GifError(const char* what, int code) {
  const char* text = GifErrorString(code);
  return std::string(what) + ": " + (text ? text : "GIF error");
}
}  // namespace

GifWriter::~GifWriter() {
  // Closes a file whose Close was never called, without reporting errors.
  if (file_) EGifCloseFile(static_cast<GifFileType*>(file_), nullptr);
}

bool GifWriter::Available() {
  return true;
}

bool GifWriter::Open(const std::string& path, int width, int height, std::string* error) {
  int code = 0;
  // The false argument skips giflib's existence check, so an existing file is overwritten.
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
  if (!gif) {
    *error = GifError(("cannot create " + path).c_str(), code);
    return false;
  }
  // Stored before the header writes, so that the destructor closes the file if they fail.
  file_ = gif;
  width_ = width;
  height_ = height;
  // Marks the file GIF89a, which the extension blocks below need.
  EGifSetGifVersion(gif, true);
  // 8 bits of colour resolution, background 0 and no global colour table: each frame brings its
  // own.
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR) {
    *error = GifError("cannot write the GIF header", gif->Error);
    return false;
  }
  // The application block that makes viewers loop the animation forever.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  // Sub-block 1 followed by a little-endian loop count of 0, which means loop forever.
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    *error = GifError("cannot write the GIF loop block", gif->Error);
    return false;
  }
  return true;
}

bool GifWriter::AddFrame(const Picture& frame, int delayCs, std::string* error) {
  GifFileType* gif = static_cast<GifFileType*>(file_);
  // Also refuses frames when Open was never called or did not succeed.
  if (!gif || frame.width != width_ || frame.height != height_) {
    *error = "GIF frame of the wrong size";
    return false;
  }
  const size_t pixels = static_cast<size_t>(width_) * height_;
  // GifQuantizeBuffer wants separate red, green and blue planes, so the interleaved RGB bytes are
  // split.
  std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    red[i] = frame.rgb[3 * i];
    green[i] = frame.rgb[3 * i + 1];
    blue[i] = frame.rgb[3 * i + 2];
  }
  int colours = 256;
  GifColorType palette[256] = {};
  if (GifQuantizeBuffer(width_, height_, &colours, red.data(), green.data(), blue.data(),
                        indices.data(), palette) == GIF_ERROR) {
    *error = "cannot reduce a frame to 256 colours";
    return false;
  }
  // A 256-entry table whatever number of colours the quantizer reports using.
  ColorMapObject* map = GifMakeMapObject(256, palette);
  // Packed byte 0 sets no transparent index and no disposal. The delay is stored in centiseconds,
  // low byte first: 300 gives 44, 1.
  const GifByteType control[4] = {0, static_cast<GifByteType>(delayCs & 0xff),
                                  static_cast<GifByteType>((delayCs >> 8) & 0xff), 0};
  bool ok = map && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, width_, height_, false, map) != GIF_ERROR;
  // Writes one row at a time, from the top, stopping at the first failure.
  for (int row = 0; ok && row < height_; ++row)
    ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(row) * width_, width_) != GIF_ERROR;
  // Freed on success and failure alike.
  GifFreeMapObject(map);
  if (!ok) *error = GifError("cannot write a GIF frame", gif->Error);
  return ok;
}

bool GifWriter::Close(std::string* error) {
  GifFileType* gif = static_cast<GifFileType*>(file_);
  // Cleared first, so the destructor never closes the same handle again, even when closing fails
  // here.
  file_ = nullptr;
  int code = 0;
  if (gif && EGifCloseFile(gif, &code) == GIF_ERROR) {
    *error = GifError("cannot finish the GIF file", code);
    return false;
  }
  return true;
}

#else

GifWriter::~GifWriter() = default;

bool GifWriter::Available() {
  return false;
}

// Points the user to a build that has giflib.
bool GifWriter::Open(const std::string&, int, int, std::string* error) {
  *error = "this build writes no GIF files; use the kelvara-check built with giflib";
  return false;
}

bool GifWriter::AddFrame(const Picture&, int, std::string* error) {
  *error = "this build writes no GIF files";
  return false;
}

// Nothing was opened, so there is nothing to finish.
bool GifWriter::Close(std::string*) {
  return true;
}

#endif

}  // namespace kelvara::pictures
