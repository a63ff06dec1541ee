// The animations' frames as GL textures: the GL side of loading an
// Animation and the AnimationSet. Drawing them is the window's GlScene.
#include "anim/animation.h"
#include "anim/animation_set.h"
#include "image/texture_upload.h"

namespace kelvara {
namespace {

// Each frame file becomes a GL texture whose name goes in the frame cell.
class TextureLoader : public AnimationLoader, public FrameSource {
 public:
  int Load(Animation* animation, const char* name) override {
    return animation->LoadFrom(name, *this);
  }
  int32_t LoadFrame(const char* path, uint32_t* cell) override {
    return LoadFrameTexture(path, cell);
  }
};

}  // namespace

int Animation::Load(const char* name) {
  TextureLoader textures;
  return LoadFrom(name, textures);
}

int AnimationSet::Load() {
  TextureLoader loader;
  return LoadWith(loader);
}

}  // namespace kelvara
