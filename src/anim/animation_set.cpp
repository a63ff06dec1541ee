// The animation set's portable half: reading the list of animations and
// choosing, frame by frame, what is drawn. The GL half is in
// animation_set_win32.cpp.
#include "anim/animation_set.h"

#include "anim/animation.h"
#include "common/format_text.h"
#include "common/last_error.h"
#include "common/platform.h"
#include "common/random.h"

namespace kelvara {
namespace {
// The main layer is picked among the first three animations.
constexpr uint32_t kMainChoices = 3;
}  // namespace

AnimationSet::AnimationSet() : animations(new AnimationList()), overlayIndex(3), mainIndex(0) {}

AnimationSet::~AnimationSet() {
  delete animations;
}

int AnimationSet::LoadWith(AnimationLoader& loader) {
  bool failed = false;
  char name[kAnimationNameCapacity];
  for (int n = 1;; ++n) {
    // The first missing or empty key ends the list, so a gap hides the rest.
    if (ReadProfileString(kAnimationListSection, FormatText(kAnimationKeyFormat, n), "", name,
                          kAnimationNameCapacity, kSettingsPath) == 0)
      break;
    Animation* animation = new Animation();
    if (loader.Load(animation, name) != 1) {
      delete animation;
      failed = true;
      break;
    }
    animations->Append(animation);
  }
  // Nothing loaded: the settings message replaces whatever the first
  // animation said. A later failure keeps its own text.
  if (animations->Count() == 0) {
    SetLastErrorText("Settings file missing or no animations to load.");
    return 0;
  }
  return failed ? 0 : 1;
}

ComposedFrame AnimationSet::Compose() {
  const uint32_t now = ClockMilliseconds();
  const uint32_t count = animations->Count();
  if (count == 0) {
    ShowMessageBox(nullptr, "no animations", "Error", kMbOk);
    return ComposedFrame{};
  }
  for (uint32_t i = 0; i < count; ++i) animations->At(i)->Update(now);

  // With fewer than four animations a layer's slot may be empty: the main
  // layer is picked only among the animations there are, and an empty slot
  // is not drawn. Every random draw is still made, so the sequence (and with
  // it every animation's timing) is the same whatever the count.
  if (RandomInt(0, 100) == 1) {
    const uint32_t choices = count < kMainChoices ? count : kMainChoices;
    mainIndex = RandomInt(0, static_cast<int32_t>(choices) - 1);
    animations->At(static_cast<uint32_t>(mainIndex))->Tint();
  }
  ComposedFrame frame;
  frame.main = animations->At(static_cast<uint32_t>(mainIndex));
  frame.mainAlpha = static_cast<float>(RandomFloat(0.8f, 1.0f));
  frame.overlay = animations->At(static_cast<uint32_t>(overlayIndex));
  frame.overlayAlpha = static_cast<float>(RandomFloat(0.2f, 0.6f));
  return frame;
}

}  // namespace kelvara
