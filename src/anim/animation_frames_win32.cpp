// An animation's frames as GL textures, and its drawing: the GL side of
// Animation.
#include <windows.h>
#include <GL/gl.h>

#include "anim/animation.h"
#include "image/texture_upload.h"
#include "window/render_window.h"

namespace kelvara {
namespace {

class FrameTextures : public FrameSource {
 public:
  int32_t LoadFrame(const char* path, uint32_t* cell) override {
    return LoadFrameTexture(path, cell);
  }
};

}  // namespace

int Animation::Load(const char* name) {
  FrameTextures textures;
  return LoadFrom(name, textures);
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
