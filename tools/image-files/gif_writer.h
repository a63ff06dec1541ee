// Writes an animated GIF that loops forever, frame by frame, each frame with
// a palette of its own. Available where the tools are built with giflib
// (natively); elsewhere Open fails with a reason.
#pragma once

#include <string>

#include "picture.h"

namespace kelvara::pictures {

class GifWriter {
 public:
  GifWriter() = default;
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  static bool Available();

  bool Open(const std::string& path, int width, int height, std::string* error);
  // `delayCs` in hundredths of a second, as GIF counts time.
  bool AddFrame(const Picture& frame, int delayCs, std::string* error);
  bool Close(std::string* error);

 private:
  void* file_ = nullptr;  // GifFileType
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kelvara::pictures
