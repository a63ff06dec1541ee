#include <cstdio>
#include <string>

#include "common/platform.h"
#include "image/bitmap_loader.h"
#include "image/texture_upload.h"

namespace kelvara {

RgbImage* LoadBitmapIfPresent(const char* path) {
  if (!path) return nullptr;
  // A file the loader can map is one the runtime can open for reading (the
  // same read access, a narrower sharing), so mapping it first answers the
  // probe too: one opening per frame instead of two. Under Wine every open
  // and close is a round trip to the server, and start-up opens each frame.
  MappedFile file;
  if (MapFileReadOnly(path, &file)) return LoadMappedBitmap(&file);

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
  // Otherwise the runtime's own probe tells the quiet end of a frame series
  // from a file that is there but cannot be mapped, which the loader reports.
  std::FILE* probe = std::fopen(probePath, "r");
  if (!probe) return nullptr;
  std::fclose(probe);
  return LoadBitmapFile(path);
}

}  // namespace kelvara
