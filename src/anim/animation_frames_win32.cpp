// The animations' frames as GL textures: the GL side of loading an
// Animation and the AnimationSet, preloaded or streamed. Drawing them is the
// window's GlScene.
#include <windows.h>
#include <GL/gl.h>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/frame_streamer.h"
#include "anim/memory_budget.h"
#include "image/texture_upload.h"

namespace kelvara {
namespace {

// Each frame file becomes a GL texture whose name goes in the frame cell;
// `progress` (when given, while preloading) is told after each frame of the
// `total` the set preloads. Streamed textures are deleted when the streamer
// needs room.
class TextureLoader : public FrameLoader {
 public:
  TextureLoader() = default;
  TextureLoader(LoadProgress* progress, uint32_t total) : progress_(progress), total_(total) {}
  int32_t LoadFrame(const char* path, uint32_t* cell) override {
    const int32_t result = LoadFrameTexture(path, cell);
    if (result == 1 && progress_) progress_->FramesLoaded(++done_, total_);
    return result;
  }
  void Release(uint32_t name) override {
    const GLuint texture = name;
    glDeleteTextures(1, &texture);
  }

 private:
  LoadProgress* progress_ = nullptr;
  uint32_t total_ = 0;
  uint32_t done_ = 0;
};

// Streamed frames are made while playing, long after Load has returned: their
// loader lives as long as the program and tells no one of them.
TextureLoader g_streamed;

}  // namespace

int Animation::Load(const char* name) {
  TextureLoader textures;
  return LoadFrom(name, textures);
}

int AnimationSet::Load() {
  // The frame headers are read first so that a set too large for memory is
  // streamed instead of failing texture by texture.
  const MemorySettings settings = ReadMemorySettings(kSettingsPath);
  const SetMemoryPlan plan = PlanSetMemory(settings);
  uint32_t total = 0;
  for (const AnimationMemory& animation : plan.animations)
    for (uint64_t bytes : animation.frameBytes) total += bytes > 0 ? 1 : 0;
  if (plan.stream) return LoadPlanned(plan, g_streamed);
  TextureLoader loader(progress, total);
  return LoadPlanned(plan, loader);
}

}  // namespace kelvara
