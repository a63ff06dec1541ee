// The animation set's GL half: scene state and the two draws of each frame.
#include <windows.h>
#include <GL/gl.h>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "window/render_window.h"

namespace kelvara {
namespace {
class TextureLoader : public AnimationLoader {
 public:
  int Load(Animation* animation, const char* name) override { return animation->Load(name); }
};
}  // namespace

int AnimationSet::Load() {
  TextureLoader loader;
  return LoadWith(loader);
}

void AnimationSet::SetupScene() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // Red is never cleared to: the window's resize handler sets black before it
  // clears, and frames are drawn over one another without a clear.
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
}

void AnimationSet::Render(RenderWindow& window) {
  const ComposedFrame frame = Compose();
  if (frame.main) {
    frame.main->SetAlpha(frame.mainAlpha);
    frame.main->Draw(window);
  }
  if (frame.overlay) {
    frame.overlay->SetAlpha(frame.overlayAlpha);
    frame.overlay->Draw(window);
  }
}

}  // namespace kelvara
