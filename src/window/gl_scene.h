// Draws the animation set's composed frames with GL into the rendering
// window: the scene state for the whole run, then per frame the main layer
// and the overlay, each its animation's current frame as one textured quad
// over the whole client area, tinted and blended with its alpha.
// kelvara-check's SoftwarePlayer draws the same frame the same way in
// software (DrawFrame, DrawLayer, DrawQuad).
#pragma once

#include <cstdint>

#include "anim/animation_set.h"

namespace kelvara {

class RenderWindow;

class GlScene {
 public:
  explicit GlScene(const RenderWindow& window) : window_(window) {}

  // The GL state for the whole run. Called once after the set has loaded.
  static void SetUp();

  // The main layer, then the overlay; a null layer is not drawn. Never
  // clears: the layers blend over whatever the back buffer holds.
  void DrawFrame(const ComposedFrame& frame);

 private:
  // The animation gets its alpha; without a current frame, or with a
  // streamed one that is not resident, it draws nothing (the last bound
  // texture would be wrong, texture 0 black).
  void DrawLayer(Animation* animation, float alpha);
  void DrawQuad(uint32_t texture, const float tint[4]);

  const RenderWindow& window_;
};

}  // namespace kelvara
