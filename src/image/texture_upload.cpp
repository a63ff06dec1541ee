#include <cstdio>
#include <string>

#include "image/bitmap_loader.h"
#include "image/texture_upload.h"

namespace kelvara {

RgbImage* LoadBitmapIfPresent(const char* path) {
  if (!path) return nullptr;
#if defined(_WIN32)
  const char* probePath = path;
#else
  // The plug-in forms Windows paths (".\animations\x\x1.bmp"); the native
  // file mapping reads them with slashes, so the probe must too.
  std::string native(path);
  for (char& c : native)
    if (c == '\\') c = '/';
  const char* probePath = native.c_str();
#endif
  std::FILE* probe = std::fopen(probePath, "r");
  if (!probe) return nullptr;
  std::fclose(probe);
  return LoadBitmapFile(path);
}

}  // namespace kelvara
