// An animation's frames from disk and its drawing: the GL side of Animation.
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>

#include "anim/animation.h"
#include "common/format_text.h"
#include "common/last_error.h"
#include "image/texture_upload.h"
#include "window/render_window.h"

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

int Animation::Load(const char* name) {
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
      if (LoadFrameTexture(path, cell) != 1) {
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

void Animation::Draw(const RenderWindow& window) {
  const uint32_t* cell = frames->At(static_cast<uint32_t>(frame));
  if (!cell) return;  // no frame to show; the last bound texture would be wrong
  glBindTexture(GL_TEXTURE_2D, *cell);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4fv(tint);
  // One unit is one pixel, origin bottom left; the texture's first row (the
  // picture's bottom row) lands at the bottom, so the picture is upright
  // whatever its size.
  const double width = window.width;
  const double height = window.height;
  glBegin(GL_QUADS);
  glTexCoord2d(0.0, 0.0);
  glVertex2d(0.0, 0.0);
  glTexCoord2d(1.0, 0.0);
  glVertex2d(width, 0.0);
  glTexCoord2d(1.0, 1.0);
  glVertex2d(width, height);
  glTexCoord2d(0.0, 1.0);
  glVertex2d(0.0, height);
  glEnd();
}

}  // namespace kelvara
