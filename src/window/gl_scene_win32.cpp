#include "window/gl_scene.h"

#include <windows.h>
#include <GL/gl.h>

#include "anim/animation.h"
#include "window/render_window.h"

namespace kelvara {

void GlScene::SetUp() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // Red is never cleared to: the window's resize handler sets black before it
  // clears, and frames are drawn over one another without a clear.
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
}

void GlScene::DrawFrame(const ComposedFrame& frame) {
  DrawLayer(frame.main, frame.mainAlpha);
  DrawLayer(frame.overlay, frame.overlayAlpha);
}

void GlScene::DrawLayer(Animation* animation, float alpha) {
  if (!animation) return;
  animation->SetAlpha(alpha);
  const uint32_t* cell = animation->CurrentCell();
  // Texture 0 would draw black: a streamed frame that is not resident (it
  // could not be made) leaves the layer showing what the back buffer holds.
  if (!cell || *cell == 0) return;
  DrawQuad(*cell, animation->TintColor());
}

void GlScene::DrawQuad(uint32_t texture, const float tint[4]) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4fv(tint);
  // One unit is one pixel, origin bottom left; the texture's first row (the
  // picture's bottom row) lands at the bottom, so the picture is upright
  // whatever its size.
  const double width = window_.Width();
  const double height = window_.Height();
  const double corners[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
  glBegin(GL_QUADS);
  for (const auto& corner : corners) {
    glTexCoord2d(corner[0], corner[1]);
    glVertex2d(corner[0] * width, corner[1] * height);
  }
  glEnd();
}

}  // namespace kelvara
