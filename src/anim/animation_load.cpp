// An animation's frame series and settings from its folder: the portable
// half of Animation::Load, which hands each frame file to a frame loader.
#include <cstdio>

#include "anim/animation.h"
#include "common/format_text.h"
#include "common/last_error.h"

namespace kelvara {
namespace {
constexpr size_t kPathCapacity = 260;

// snprintf into a path buffer; false when the path did not fit. A cut path
// could name another file, or the same file for every frame number, so it is
// never used.
template <typename... Args>
bool FormatPath(char (&path)[kPathCapacity], const char* format, Args... args) {
  const int length = std::snprintf(path, kPathCapacity, format, args...);
  return length >= 0 && static_cast<size_t>(length) < kPathCapacity;
}
}  // namespace

int Animation::LoadWith(const char* name, FrameLoader loadFrame) {
  char folder[kPathCapacity];
  char path[kPathCapacity];
  uint32_t loaded = 0;
  if (FormatPath(folder, ".\\animations\\%s", name)) {
    // Frames are numbered from 1; the first number that does not load, for
    // whatever reason, ends the series.
    for (int number = 1;; ++number) {
      if (!FormatPath(path, "%s\\%s%d.bmp", folder, name, number)) break;
      uint32_t* cell = NewFrameCell();
      if (!cell) break;
      if (loadFrame(path, cell) != 1) {
        ReleaseFrameCell(cell);
        break;
      }
      frames->Append(cell);
      ++loaded;
    }
  }
  if (loaded == 0) {
    SetLastErrorText(FormatText("No frames found for %s animation.", name));
    return 0;
  }
  // The settings path is shorter than the first frame's, which fitted.
  FormatPath(path, ".\\animations\\%s\\%s.ini", name, name);
  LoadSettings(path);
  return 1;
}

}  // namespace kelvara
