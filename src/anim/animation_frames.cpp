// An animation's frames from disk: the series walk into the frame array, then
// the settings. Portable, so kelvara-check runs it with a frame loader that
// only decodes; the GL upload and the drawing are in
// animation_frames_win32.cpp.
#include "anim/animation.h"
#include "common/format_text.h"
#include "common/last_error.h"
#include "image/frame_series.h"

namespace kelvara {
int FrameLoader::LoadAnimation(Animation* animation, const char* name) {
  return animation->LoadFrom(name, *this);
}

int Animation::LoadFrom(const char* name, FrameLoader& loader) {
  // Each frame the walk offers goes into a fresh cell; the cells of the
  // frames that loaded are appended in number order.
  bool failed = false;
  const uint32_t loaded = WalkFrameSeries(name, [&](const char* path) {
    uint32_t* cell = NewFrameCell();
    if (!cell) return false;
    const int32_t result = loader.LoadFrame(path, cell);
    if (result != 1) {
      ReleaseFrameCell(cell);
      failed = result == kTextureFailed;
      return false;
    }
    frames->Append(cell);
    return true;
  });
  if (failed) {
    // No more uploads after the first that failed: the set cannot play as
    // it is, and the source's text says which frame and why.
    textureFailed = true;
    return 0;
  }
  if (loaded == 0) {
    SetLastErrorText(FormatText("No frames found for %s animation.", name));
    return 0;
  }
  // The settings path is shorter than the first frame's, which fitted.
  char path[kPathCapacity];
  FormatSettingsPath(name, path);
  LoadSettings(path);
  return 1;
}

}  // namespace kelvara
