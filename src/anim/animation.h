// One flip-book animation: its frames (texture-name cells), the timing
// settings from its INI file, and the timer-driven playback that changes its
// speed, pauses it, changes its direction and steps its frame, wrapping or
// turning back at the ends of the series. Its frames come through a
// FrameLoader; the GL one is in animation_frames_win32.cpp, and the window's
// GlScene draws them.
#pragma once

#include <cstdint>

#include "anim/animation_settings.h"
#include "anim/music_settings.h"
#include "anim/ptr_array.h"

namespace kelvara {

class MusicFollower;

enum PlaybackDirection : int32_t { Forward = 0, Backward = 1, Random = 2 };

// The result of a frame whose image decoded but could not become a texture
// (GL ran out of memory, or the mipmap builder refused it): the last-error
// text names the frame, its size and the reason, and loading stops there.
constexpr int32_t kTextureFailed = -1;

class Animation;

// Where an animation set's frames come from, the one seam between the set
// and its textures: the plug-in decodes frame files into GL textures, the
// checker into software ones or only decodes them, tests answer from memory.
// The set preloads an animation through LoadAnimation, or streams its frames
// through LoadFrame and Release.
class FrameLoader {
 public:
  virtual ~FrameLoader() = default;
  // Loads one listed animation into a freshly constructed `animation`: 1, or
  // 0 with the last-error text set. By default, the series walk through
  // LoadFrame and then the settings (Animation::LoadFrom).
  virtual int LoadAnimation(Animation* animation, const char* name);
  // 1 with the new texture's name (never 0 when streamed) in `*name`; 0 when
  // no image came back (a missing file, quietly, or one the loader has
  // reported with its box), which ends the series with `*name` untouched;
  // kTextureFailed when the image could not become a texture, with the
  // last-error text saying why and nothing left behind.
  virtual int32_t LoadFrame(const char* path, uint32_t* name) = 0;
  // Releases a streamed texture the streamer no longer holds. Preloaded
  // textures live as long as the set.
  virtual void Release(uint32_t /*name*/) {}
};

class Animation {
 public:
  // Empty frame array, all timers and the frame at 0, a random tint. The
  // settings start at the defaults of a missing INI file until LoadSettings.
  Animation();
  virtual ~Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // Loads the numbered frames of animations\<name> as GL textures and then
  // its settings. Returns 1, or 0 with the last-error text set.
  int Load(const char* name);
  // Load with another loader of frames: the series walk, the failure text and
  // the settings are the same.
  int LoadFrom(const char* name, FrameLoader& loader);
  // Ends loading animation `name`, whose frames came through a loader or
  // the streamer: without frames it fails with "No frames found for <name>
  // animation."; otherwise it reads the animation's INI file and returns 1.
  int FinishLoad(const char* name, bool framesFound);

  // Reads the fifteen settings from the INI file at `iniPath` (missing file,
  // section, key or an empty value: the default; text that is not a number:
  // 0), then starts at normal speed, forward, and reads the optional [Music]
  // keys. Never fails.
  void LoadSettings(const char* iniPath);
  // Runs the speed, direction and frame timers against `now`, the clock value
  // read once for the whole rendered frame. Allocates nothing; reads the clock
  // only when a pause starts. With a `follower` (given only while the set
  // follows the music) the animation's [Music] settings apply: loudness
  // pulls the speed between Low and High, and a beat steps it
  // `music.beatStep` frames at once and restarts its frame timer.
  void Update(uint32_t now, const MusicFollower* follower = nullptr);
  // The speed the frame timer runs at: the current speed, pulled toward the
  // loudness's place between Low and High by the LoudnessSpeed share.
  float SpeedFor(float level) const;
  void SetAlpha(float alpha) { tint[3] = alpha; }
  // Draws a new tint: strong red and green, weak blue.
  void Tint();
  uint32_t FrameCount() const { return frames ? frames->Count() : 0; }
  // The texture name of the current frame, or null when there is no such
  // frame (then nothing is drawn).
  const uint32_t* CurrentCell() const {
    return frames ? frames->At(static_cast<uint32_t>(frame)) : nullptr;
  }

  // One setting as the animation holds it: the pause bounds in whole
  // milliseconds, the others as read.
  double Setting(AnimationSetting which) const;
  // Stores one setting's value as LoadSettings reads it from the file (the
  // pause bounds in seconds); tests and benchmarks set theirs this way.
  void SetSetting(AnimationSetting which, double value);

  // What playback has reached: the GL scene and the software player draw the
  // frame with the tint, the streamer looks ahead from the frame in the
  // direction, and tests follow the timers (clock values in milliseconds).
  int32_t Frame() const { return frame; }  // 0..FrameCount()-1
  PlaybackDirection Direction() const { return direction; }
  float Fps() const { return fps; }                // current speed
  const float* TintColor() const { return tint; }  // red, green, blue, alpha
  uint32_t PauseEnd() const { return pauseEnd; }
  uint32_t NextFpsChange() const { return nextFpsChange; }
  uint32_t NextDirChange() const { return nextDirChange; }
  uint32_t NextFrameTime() const { return nextFrameTime; }

  // Playback put in a known state: the streamer moves the frame back when a
  // series ends before it; tests and benchmarks start from where they need.
  void SetFrame(int32_t value) { frame = value; }
  void SetDirection(PlaybackDirection value) { direction = value; }
  void SetFps(float value) { fps = value; }
  void SetTintColor(float red, float green, float blue) {
    tint[0] = red;
    tint[1] = green;
    tint[2] = blue;
  }
  void SetPauseEnd(uint32_t value) { pauseEnd = value; }
  void SetNextFpsChange(uint32_t value) { nextFpsChange = value; }
  void SetNextDirChange(uint32_t value) { nextDirChange = value; }
  void SetNextFrameTime(uint32_t value) { nextFrameTime = value; }

  FrameArray* frames;    // owned; the streamer fills streamed frames' cells
  AnimationMusic music;  // [Music]; all off unless the INI file sets them
  // Set by a load that failed because a frame could not become a texture:
  // its own text, not the settings message, then explains the failure.
  bool textureFailed = false;

 private:
  void ChooseSpeed();
  void StartPause();
  void ChooseDirection();
  void StepFrame();
  // The field of a setting held as a real (all but the pause bounds), or
  // null.
  static float Animation::*RealSetting(AnimationSetting which);

  // The settings, written only by SetSetting.
  float pauseChance;   // percent, at each speed change
  int32_t pauseMaxMs;  // longest pause
  int32_t pauseMinMs;  // shortest pause
  float fpsLow;
  float fpsNormal;
  float fpsHigh;
  float fpsChangeMin;  // seconds between speed changes
  float fpsChangeMax;
  float forwardChance;  // percent weights of the direction choice
  float backwardChance;
  float randomChance;  // read and kept; Random takes what the other two leave
  float dirChangeMin;  // seconds between direction changes
  float dirChangeMax;
  float loopChance;  // weights of wrapping and turning at the ends
  float reverseChance;

  // Playback.
  uint32_t pauseEnd;  // stepping is held until the clock passes it
  float fps;          // current speed
  uint32_t nextFpsChange;
  PlaybackDirection direction;
  uint32_t nextDirChange;
  int32_t frame;  // 0..FrameCount()-1
  uint32_t nextFrameTime;
  float tint[4];  // red, green, blue, alpha
};

}  // namespace kelvara
