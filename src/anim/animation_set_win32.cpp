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
// Preloads every frame as a texture (Animation::Load's work), telling
// `progress` after each.
class TextureLoader : public AnimationLoader, public FrameSource {
 public:
  TextureLoader(LoadProgress* progress, uint32_t total) : progress_(progress), total_(total) {}
  int Load(Animation* animation, const char* name) override {
    return animation->LoadFrom(name, *this);
  }
  int32_t LoadFrame(const char* path, uint32_t* cell) override {
    const int32_t result = LoadFrameTexture(path, cell);
    if (result == 1 && progress_) progress_->FramesLoaded(++done_, total_);
    return result;
  }

 private:
  LoadProgress* progress_;
  uint32_t total_;
  uint32_t done_ = 0;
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
  uint32_t total = 0;
  for (const AnimationMemory& animation : plan.animations)
    for (uint64_t bytes : animation.frameBytes) total += bytes > 0 ? 1 : 0;
  TextureLoader loader(progress, total);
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
