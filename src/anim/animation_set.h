// The visualisation itself: the animations listed in ".\settings.ini", all
// advanced on every frame, two of them composed into the window - a main layer
// picked now and then among the first three, drawn almost opaque, and the
// fourth as a translucent overlay.
#pragma once

#include <cstdint>

#include "anim/ptr_array.h"

namespace kelvara {

class Animation;
class FrameLoader;
class FrameStreamer;
class MusicFollower;
struct SetMemoryPlan;

// The list of animations: keys "anim1", "anim2", ... (kAnimationKeyFormat) of
// section "Animations" in the data folder's settings file, each value read
// into a buffer of kAnimationNameCapacity characters.
inline constexpr char kSettingsPath[] = ".\\settings.ini";
inline constexpr char kAnimationListSection[] = "Animations";
inline constexpr char kAnimationKeyFormat[] = "anim%d";
inline constexpr char kAnimationKeyPrefix[] = "anim";  // the format before its number
inline constexpr uint32_t kAnimationNameCapacity = 1024;

// What one frame draws, main layer first, each with the alpha it is drawn
// with. A layer whose slot holds no animation is null and is not drawn.
struct ComposedFrame {
  Animation* main = nullptr;
  float mainAlpha = 0.0f;
  Animation* overlay = nullptr;
  float overlayAlpha = 0.0f;
};

// Told as preloaded frames load: `done` of the `total` the set will load.
class LoadProgress {
 public:
  virtual ~LoadProgress() = default;
  virtual void FramesLoaded(uint32_t done, uint32_t total) = 0;
};

class AnimationSet {
 public:
  AnimationSet();
  virtual ~AnimationSet();
  AnimationSet(const AnimationSet&) = delete;
  AnimationSet& operator=(const AnimationSet&) = delete;

  // Reads "anim1", "anim2", ... of section "Animations" of ".\settings.ini"
  // up to the first missing or empty key and loads each animation. 1 when at
  // least one was listed and all loaded, else 0 with the last-error text set.
  // Needs the rendering window's GL context current.
  int Load();
  // Load() with another loader of frames, every frame preloaded: the same
  // list, order, stop and failure texts.
  int LoadWith(FrameLoader& loader);
  // Loads as `plan` (PlanSetMemory) says: its error fails the load with that
  // text; a set to preload loads each animation with `loader`; a set to
  // stream gets a streamer over `loader` within the plan's budget, and only
  // each animation's first frame is made now.
  int LoadPlanned(const SetMemoryPlan& plan, FrameLoader& loader);
  // Makes the frames `frame` draws resident, when streaming; nothing
  // otherwise.
  void PrepareLayers(const ComposedFrame& frame);

  // Advances every animation and chooses what the frame draws (the window's
  // GlScene and kelvara-check's software player draw it): one clock reading,
  // the update of every animation, the main-layer choice (with a new tint for
  // the chosen one) and both alphas. Shows the "no animations" box and
  // returns two null layers when the list is empty; nothing is updated or
  // drawn then.
  ComposedFrame Compose();

  // Where the host writes the music before each render call: both
  // channels' spectrum and waveform rows. Read only while following the
  // music; may be null.
  void SetAudio(const uint8_t* spectrum, const uint8_t* waveform) {
    audioSpectrum = spectrum;
    audioWaveform = waveform;
  }
  // Who Load tells of the frames it preloads; null for no one.
  void SetLoadProgress(LoadProgress* listener) { progress = listener; }
  // The streamer of a set too large to preload, or null.
  const FrameStreamer* Streamer() const { return streamer; }

  // Whether any [Music] setting asks for the music (then `follower` exists).
  bool FollowsMusic() const { return follower != nullptr; }
  // The slot of the main layer, chosen by Compose.
  int32_t MainIndex() const { return mainIndex; }

  AnimationList* animations;
  // Following the music, all null or off unless a [Music] key asks for it.
  MusicFollower* follower;  // owned
  int32_t beatLayer;        // settings.ini [Music] BeatLayer

 private:
  // Reads the list and loads each animation with `loadOne(animation, name)`
  // (1, or 0 with the last-error text set), then sets up the music.
  template <typename LoadOne>
  int LoadList(LoadOne&& loadOne);
  // Streams one listed animation (the plan's next): its cells from the plan,
  // its first frame made now, the rest as they come up.
  int StreamAnimation(Animation* animation, const char* name, const SetMemoryPlan& plan,
                      size_t* next);
  // After loading: reads settings.ini's [Music] keys and creates the
  // follower when they or any animation's [Music] keys ask for it.
  void SetUpMusic();

  // Written only here: the overlay's slot and the main layer's, and (by
  // SetAudio) the host's rows as the plug-in passes them on.
  int32_t overlayIndex;
  int32_t mainIndex;
  const uint8_t* audioSpectrum;
  const uint8_t* audioWaveform;
  // Made by LoadPlanned for a set to stream; null when every frame is
  // preloaded. Owned.
  FrameStreamer* streamer;
  // Told as Load preloads frames (SetLoadProgress); may be null.
  LoadProgress* progress;
};

}  // namespace kelvara
