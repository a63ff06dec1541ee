// The animation set's GL half: scene state and the two draws of each frame.
#include <windows.h>
#include <GL/gl.h>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/frame_streamer.h"
#include "anim/memory_budget.h"
#include "image/texture_upload.h"
#include "window/render_window.h"

namespace kelvara {
namespace {
class TextureLoader : public AnimationLoader {
 public:
  int Load(Animation* animation, const char* name) override { return animation->Load(name); }
};

// Streamed frames: made as they load, deleted when the streamer needs room.
class GlTextureUploader : public TextureUploader {
 public:
  int32_t Upload(const char* path, uint32_t* name) override { return LoadFrameTexture(path, name); }
  void Release(uint32_t name) override {
    const GLuint texture = name;
    glDeleteTextures(1, &texture);
  }
};

GlTextureUploader g_uploader;
}  // namespace

int AnimationSet::Load() {
  // The frame headers are read first so that a set too large for memory is
  // streamed instead of failing texture by texture.
  const MemorySettings settings = ReadMemorySettings(kSettingsPath);
  const SetMemoryPlan plan = PlanSetMemory(settings);
  TextureLoader loader;
  return LoadPlanned(plan, loader, g_uploader);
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
  PrepareLayers(frame);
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
