// Frames of a set too large to hold whole: each animation keeps one cell per
// frame, holding a texture name while the frame is resident and 0 while it is
// not. Before each rendered frame the streamer makes the two layers' current
// frames resident, decoding them if needed, then decodes a few of the frames
// each layer will show next; textures beyond the budget are released, least
// recently used first. The textures themselves come from the set's FrameLoader:
// GL in the plug-in, software textures in kelvara-check, a fake in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "anim/animation.h"

namespace kelvara {

// What a streamer did, for benchmarks and tests.
struct StreamStats {
  uint64_t uploads = 0;    // textures made
  uint64_t misses = 0;     // shown frames that had to be made while drawing
  uint64_t evictions = 0;  // textures released for room
  uint64_t residentBytes = 0;
  uint64_t peakBytes = 0;
  uint32_t residentCount = 0;
};

// Frames a layer will show next, nearest first, assuming each step goes on
// in the animation's current direction and that it wraps or turns at an end
// as its more likely choice says. None for random order: any frame may come.
// Writes at most `capacity` indexes; returns how many.
uint32_t UpcomingFrames(const Animation& animation, uint32_t capacity, uint32_t* out);

class FrameStreamer {
 public:
  // How many frames ahead of each layer are considered, and how many of
  // them may be decoded per rendered frame: enough for two layers at 25
  // frames a second each, at the host's 40 calls a second.
  static constexpr uint32_t kLookahead = 3;
  static constexpr uint32_t kPrefetchPerFrame = 2;
  // Room kept free within the budget, in textures of the set's largest
  // frame, for the frame being made: its decoded 24-bit picture and the
  // mipmap builder's RGBA copy and smaller levels live beside the texture
  // while it is built, about one and a half textures' worth by their sizes.
  // Without it, a full cache of 2048 x 2048 frames under Wine took the
  // process past the budget and the driver's own share.
  static constexpr uint32_t kRoomForMaking = 2;

  // Frames are read from `folder`\animations (the data folder, as an
  // absolute path: the host's working directory is its own once Init has
  // returned); an empty folder reads them relative to the working directory.
  FrameStreamer(FrameLoader& loader, uint64_t budgetBytes, std::string folder = "");
  // Forgets its textures without releasing them: in the plug-in they end
  // with the GL context, which is gone by then.
  virtual ~FrameStreamer() = default;
  FrameStreamer(const FrameStreamer&) = delete;
  FrameStreamer& operator=(const FrameStreamer&) = delete;

  // Gives `animation` (whose frame array is empty) one empty cell per frame
  // of `frameBytes`, the texture size of each; its frames are named after
  // `name` as the series walk names them. False when memory runs out.
  bool Add(Animation* animation, const char* name, const std::vector<uint64_t>& frameBytes);

  // Forgets `animation` (about to be destroyed), releasing its textures.
  void Remove(Animation* animation);

  // Makes frame `index` of `animation` resident. 1 when it is; 0 when its
  // file gave no image, and then the series ends before it (the frames
  // from `index` on are dropped, as the loader would have stopped there);
  // kTextureFailed when no texture could be made even after releasing every
  // other one, or after such a failure earlier: nothing more is uploaded.
  int32_t Fetch(Animation* animation, uint32_t index);

  // Before a frame is drawn: the current frames of `main` and `overlay`
  // (either may be null) become resident, then up to kPrefetchPerFrame of
  // their upcoming frames. The first time a texture cannot be made, the
  // reason is shown in one "Error" box; after that the layers keep what is
  // resident and nothing more is uploaded.
  void Prepare(Animation* main, Animation* overlay);

  const StreamStats& stats() const { return stats_; }
  uint64_t budgetBytes() const { return budget_; }
  bool failed() const { return failed_; }

 private:
  struct Track {
    Animation* animation;
    std::string name;
    std::vector<uint64_t> bytes;
  };
  struct Entry {
    Animation* animation;
    uint32_t frame;
    uint64_t bytes;
    uint64_t lastUse;
  };

  Track* Find(const Animation* animation);
  bool IsPinned(const Entry& entry) const;
  // Releases least recently used textures until `bytes` more fit beside the
  // room kept for making a frame. With
  // `keepCurrent` textures used in this frame stay too. False when they
  // cannot be made to fit.
  bool MakeRoom(uint64_t bytes, bool keepCurrent);
  void Evict(size_t entry);
  void Touch(Animation* animation, uint32_t frame);
  int32_t Upload(Track& track, uint32_t index, bool prefetch);
  void EndSeries(Track& track, uint32_t index);
  // Fetch for a layer's current frame: when its series ends before it, the
  // frame moved back, so the new current frame is fetched once more.
  void FetchCurrent(Animation* animation);

  FrameLoader& loader_;
  uint64_t budget_;
  std::string folder_;  // without a separator at its end; "." when none was given
  std::vector<Track> tracks_;
  std::vector<Entry> resident_;
  uint64_t largest_ = 0;  // the largest frame's texture, of every animation added
  uint64_t tick_ = 0;
  const Animation* pinned_[2] = {nullptr, nullptr};
  int32_t pinnedFrame_[2] = {-1, -1};
  bool failed_ = false;
  bool reported_ = false;
  StreamStats stats_;
};

}  // namespace kelvara
