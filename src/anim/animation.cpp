#include "anim/animation.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "anim/music_follower.h"
#include "common/format_text.h"
#include "common/last_error.h"
#include "common/platform.h"
#include "common/random.h"
#include "image/frame_series.h"

namespace kelvara {
namespace {

// Settings come from files anyone can edit, so every conversion from a real to
// an integer saturates instead of overflowing: NaN gives 0, values beyond the
// target's range give its nearest end.
int32_t SaturateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(value);  // truncates toward zero
}

// An interval in whole milliseconds, added to `now` with the usual 32-bit
// wrap. Negative and NaN intervals (negative times in the INI file) count as
// 0: the event comes due on the next update, as an interval in the past would.
// Intervals are capped at 2^31 - 1 ms (about 24.8 days).
uint32_t IntervalMs(double ms) {
  if (!(ms > 0.0)) return 0;
  if (ms >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<uint32_t>(ms);
}

// atof's double narrowed to the 32-bit real the fields hold; magnitudes beyond
// the float range become infinities rather than an out-of-range conversion.
float ToFloat(double value) {
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return static_cast<float>(value);
}

}  // namespace

Animation::Animation()
    : frames(new FrameArray),
      pauseEnd(0),
      nextFpsChange(0),
      direction(Forward),
      nextDirChange(0),
      frame(0),
      nextFrameTime(0),
      tint{0.0f, 0.0f, 0.0f, 0.0f} {
  // The settings of a missing INI file, until LoadSettings.
  for (int which = 0; which < kAnimationSettingCount; ++which) {
    const AnimationSetting setting = static_cast<AnimationSetting>(which);
    SetSetting(setting, kAnimationSettingKeys[setting].fallback);
  }
  fps = fpsNormal;
  Tint();
}

Animation::~Animation() {
  delete frames;
}

int FrameLoader::LoadAnimation(Animation* animation, const char* name) {
  return animation->LoadFrom(name, *this);
}

int Animation::LoadFrom(const char* name, FrameLoader& loader) {
  // Each frame the walk offers goes into a fresh cell; the cells of the
  // frames that loaded are appended in number order.
  bool failed = false;
  const uint32_t loaded = WalkFrameSeries(name, [&](const char* path) {
    uint32_t* cell = NewFrameCell();
    if (!cell) return false;
    const int32_t result = loader.LoadFrame(path, cell);
    if (result != 1) {
      ReleaseFrameCell(cell);
      failed = result == kTextureFailed;
      return false;
    }
    frames->Append(cell);
    return true;
  });
  if (failed) {
    // No more uploads after the first that failed: the set cannot play as
    // it is, and the loader's text says which frame and why.
    textureFailed = true;
    return 0;
  }
  return FinishLoad(name, loaded > 0);
}

int Animation::FinishLoad(const char* name, bool framesFound) {
  if (!framesFound) {
    SetLastErrorText(FormatText("No frames found for %s animation.", name));
    return 0;
  }
  // The settings path is shorter than the first frame's, which fitted.
  char path[kPathCapacity];
  FormatSettingsPath(name, path);
  LoadSettings(path);
  return 1;
}

float Animation::*Animation::RealSetting(AnimationSetting which) {
  static const struct {
    AnimationSetting which;
    float Animation::*field;
  } kFields[] = {
      {kFpsLow, &Animation::fpsLow},
      {kFpsNormal, &Animation::fpsNormal},
      {kFpsHigh, &Animation::fpsHigh},
      {kFpsChangeMin, &Animation::fpsChangeMin},
      {kFpsChangeMax, &Animation::fpsChangeMax},
      {kForwardChance, &Animation::forwardChance},
      {kBackwardChance, &Animation::backwardChance},
      {kRandomChance, &Animation::randomChance},
      {kDirChangeMin, &Animation::dirChangeMin},
      {kDirChangeMax, &Animation::dirChangeMax},
      {kLoopChance, &Animation::loopChance},
      {kReverseChance, &Animation::reverseChance},
      {kPauseChance, &Animation::pauseChance},
  };
  for (const auto& setting : kFields)
    if (setting.which == which) return setting.field;
  return nullptr;
}

void Animation::SetSetting(AnimationSetting which, double value) {
  // Pause bounds are whole milliseconds, from the text's own double so that
  // "4.35" gives 4350 ms rather than the 4349 its float would.
  if (which == kPauseMinTime) {
    pauseMinMs = SaturateToInt32(value * 1000.0);
  } else if (which == kPauseMaxTime) {
    pauseMaxMs = SaturateToInt32(value * 1000.0);
  } else if (float Animation::*field = RealSetting(which)) {
    this->*field = ToFloat(value);
  }
}

double Animation::Setting(AnimationSetting which) const {
  if (which == kPauseMinTime) return pauseMinMs;
  if (which == kPauseMaxTime) return pauseMaxMs;
  float Animation::*field = RealSetting(which);
  return field ? this->*field : 0.0;
}

void Animation::LoadSettings(const char* iniPath) {
  for (int which = 0; which < kAnimationSettingCount; ++which) {
    const AnimationSetting setting = static_cast<AnimationSetting>(which);
    SetSetting(setting, ReadSetting(iniPath, kAnimationSettings, setting).value);
  }
  fps = fpsNormal;
  direction = Forward;
  ReadAnimationMusic(iniPath, &music);
}

float Animation::SpeedFor(float level) const {
  if (!(music.loudnessSpeed > 0.0f)) return fps;
  const float target = fpsLow + (fpsHigh - fpsLow) * level;
  return fps + (target - fps) * (music.loudnessSpeed / 100.0f);
}

void Animation::Update(uint32_t now, const MusicFollower* follower) {
  // An animation without [Music] settings plays by its timers alone.
  if (!music.Active()) follower = nullptr;
  if (now > nextFpsChange) {
    ChooseSpeed();
    if (RandomFloat(0.0f, 100.0f) < pauseChance) StartPause();
    nextFpsChange = now + IntervalMs(RandomFloat(fpsChangeMin, fpsChangeMax) * 1000.0);
  }
  if (now > nextDirChange) {
    ChooseDirection();
    nextDirChange = now + IntervalMs(RandomFloat(dirChangeMin, dirChangeMax) * 1000.0);
  }
  // A speed that is not above 0 (or NaN) holds the frame still: there is no
  // interval to wait. The frame timer then lags, so the first update after
  // the speed turns positive steps at once, as after a pause.
  if (follower == nullptr) {
    if (now > nextFrameTime && now > pauseEnd && fps > 0.0f) {
      StepFrame();
      nextFrameTime = now + IntervalMs(1000.0 / static_cast<double>(fps));
    }
    return;
  }
  // Following the music: a beat steps at once (a pause still holds the
  // frame) and restarts the frame timer, so timed steps fall between beats.
  const float speed = SpeedFor(follower->Level());
  const bool beatStep = follower->Beat() && music.beatStep > 0 && now > pauseEnd;
  if (beatStep) {
    for (int32_t i = 0; i < music.beatStep; ++i) StepFrame();
  } else if (!(now > nextFrameTime && now > pauseEnd && speed > 0.0f)) {
    return;
  } else {
    StepFrame();
  }
  nextFrameTime = speed > 0.0f ? now + IntervalMs(1000.0 / static_cast<double>(speed)) : now;
}

void Animation::ChooseSpeed() {
  if (RandomInt(0, 100) < 80) {
    fps = fpsNormal;
  } else if (RandomInt(0, 100) < 50) {
    fps = fpsLow;
  } else {
    fps = fpsHigh;
  }
}

void Animation::StartPause() {
  // Both operands wrap as unsigned 32-bit: a negative pause ends in the past.
  pauseEnd = static_cast<uint32_t>(RandomInt(pauseMinMs, pauseMaxMs)) + ClockMilliseconds();
}

void Animation::ChooseDirection() {
  const float roll = static_cast<float>(RandomInt(0, 100));
  if (roll < forwardChance) {
    direction = Forward;
  } else if (roll < forwardChance + backwardChance) {
    direction = Backward;
  } else {
    direction = Random;
  }
}

void Animation::StepFrame() {
  const uint32_t count = FrameCount();
  // Without frames there is nothing to step through; frame stays 0.
  if (count == 0) return;
  const int32_t last = static_cast<int32_t>(count - 1);
  switch (direction) {
    case Forward:
      if (frame >= last) {
        if (RandomFloat(0.0f, reverseChance + loopChance) < loopChance) {
          frame = 0;
        } else {
          direction = Backward;
        }
      } else {
        ++frame;
      }
      break;
    case Backward:
      if (frame <= 0) {
        if (RandomFloat(0.0f, reverseChance + loopChance) < loopChance) {
          frame = last;
        } else {
          direction = Forward;
        }
      } else {
        --frame;
      }
      break;
    case Random:
    default:
      frame = RandomInt(0, last);
      break;
  }
}

void Animation::Tint() {
  tint[0] = static_cast<float>(RandomFloat(0.5f, 1.0f));
  tint[1] = static_cast<float>(RandomFloat(0.5f, 1.0f));
  tint[2] = static_cast<float>(RandomFloat(0.15f, 0.5f));
  tint[3] = static_cast<float>(RandomFloat(0.4f, 0.7f));
}

}  // namespace kelvara
