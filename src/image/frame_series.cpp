#include "image/frame_series.h"

#include <cstdio>

#include "image/bitmap_loader.h"

namespace kelvara {
namespace {

// snprintf into a path buffer; false when the path did not fit, and then the
// path is never used.
template <typename... Args>
bool FormatPath(char (&path)[kPathCapacity], const char* format, Args... args) {
  const int length = std::snprintf(path, kPathCapacity, format, args...);
  return length >= 0 && static_cast<size_t>(length) < kPathCapacity;
}

}  // namespace

std::string FramePath(const std::string& folder, const char* name, uint32_t number) {
  return folder + "\\" + kAnimationsFolderName + "\\" + name + "\\" + name +
         std::to_string(number) + ".bmp";
}

bool FormatSettingsPath(const char* name, char (&path)[kPathCapacity]) {
  char file[kPathCapacity];
  return FormatPath(file, kSettingsFileFormat, name) &&
         FormatPath(path, ".\\%s\\%s\\%s", kAnimationsFolderName, name, file);
}

RgbImage* LoadBitmapIfPresent(const char* path) {
  if (!path) return nullptr;
  // A file the loader can map is one the runtime can open for reading (the
  // same read access, a narrower sharing), so mapping it first answers the
  // probe too: one opening per frame instead of two. Under Wine every open
  // and close is a round trip to the server, and start-up opens each frame.
  MappedFile file;
  if (MapFileReadOnly(path, &file)) return LoadMappedBitmap(&file);
  // Otherwise the runtime's own probe tells the quiet end of a frame series
  // from a file that is there but cannot be mapped, which the loader reports.
  if (!FileOpensForReading(path)) return nullptr;
  return LoadBitmapFile(path);
}

}  // namespace kelvara
