// What the plug-in would show, without Windows or GL: the plug-in's own
// animation set loads the data folder (frame series, settings, the tint of
// each animation) and chooses every frame's layers (Compose), on a clock
// that advances by the host's 25 ms per frame; the two textured quads of
// each frame are then drawn in software the way GL draws them, into a
// 640 x 480 picture that, like the plug-in's back buffer, is never cleared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"

namespace kelvara {
class Animation;
class AnimationSet;
struct ComposedFrame;
}  // namespace kelvara

namespace kelvara::check {

constexpr int kPlayWidth = 640;
constexpr int kPlayHeight = 480;
constexpr uint32_t kPlayFrameMs = 25;

// One frame file as GL holds it: the decoded image at power-of-two sides
// and its chain of halved levels down to 1 x 1, each level's rows bottom
// first as GL stores them.
struct SoftTexture {
  struct Level {
    int width;
    int height;
    std::vector<uint8_t> rgb;
  };
  std::vector<Level> levels;
};

// The random numbers are the plug-in's, one generator per thread: a thread
// plays one player at a time.
class TextureKeeper;

class SoftwarePlayer {
 public:
  SoftwarePlayer();
  ~SoftwarePlayer();
  SoftwarePlayer(const SoftwarePlayer&) = delete;
  SoftwarePlayer& operator=(const SoftwarePlayer&) = delete;

  // Loads the data folder as the plug-in starts: the clock reads `seed`
  // and the random generator is seeded from it, as the plug-in seeds itself
  // from the clock when it starts. False with the plug-in's own error text
  // in `*error` when it would not start. Frame files that do not decode are
  // reported on stderr, where the plug-in shows a box.
  bool Load(const std::string& folder, uint32_t seed, std::string* error);

  // Composes the next frame: the clock advances 25 ms (the first frame
  // reads the start time), the set updates and chooses its layers, and both
  // are blended over the previous picture.
  void Step();

  // The window's picture, top row first.
  pictures::Picture Picture() const;
  uint32_t clock() const { return clock_; }
  // Whether the set streams (it does not fit the plug-in's memory budget,
  // or [Memory] asks for it), and the textures held now.
  bool streaming() const { return streaming_; }
  size_t textureCount() const { return textures_.size(); }
  // The plug-in's set as loaded and played so far: after a step, a drawn
  // animation's tint holds the alpha it was drawn with.
  const AnimationSet* set() const { return set_.get(); }

  // The texture of a frame file as GL builds it (exposed for tests).
  // `rgb` holds the rows bottom first, as the plug-in's loader gives them.
  static SoftTexture BuildTexture(int width, int height, const uint8_t* rgb);

 private:
  // The main layer, then the overlay, as the plug-in's GlScene draws them.
  void DrawFrame(const ComposedFrame& frame);
  void DrawLayer(Animation* animation, float alpha);
  void DrawQuad(const SoftTexture& texture, const float tint[4]);

  std::unique_ptr<AnimationSet> set_;
  std::map<uint32_t, SoftTexture> textures_;  // by texture name
  uint32_t nextName_ = 1;
  std::unique_ptr<TextureKeeper> keeper_;  // makes and releases textures_
  bool streaming_ = false;
  std::string folder_;           // the data folder, absolute
  std::vector<uint8_t> window_;  // 640 x 480 RGB, bottom row first
  uint32_t start_ = 0;
  uint32_t clock_ = 0;
  uint32_t steps_ = 0;
};

}  // namespace kelvara::check
