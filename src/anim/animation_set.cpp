// The animation set's portable half: reading the list of animations and
// choosing, frame by frame, what is drawn. The GL half is in
// animation_frames_win32.cpp.
#include "anim/animation_set.h"

#include "anim/animation.h"
#include "anim/frame_streamer.h"
#include "anim/memory_budget.h"
#include "anim/music_follower.h"
#include "anim/music_settings.h"
#include "common/format_text.h"
#include "common/last_error.h"
#include "common/platform.h"
#include "common/random.h"

namespace kelvara {
namespace {
// The main layer is picked among the first three animations.
constexpr uint32_t kMainChoices = 3;
}  // namespace

int AnimationSet::LoadWith(FrameLoader& loader) {
  return LoadList([&loader](Animation* animation, const char* name) {
    return loader.LoadAnimation(animation, name);
  });
}

template <typename LoadOne>
int AnimationSet::LoadList(LoadOne&& loadOne) {
  bool failed = false;
  bool textureFailed = false;
  char name[kAnimationNameCapacity];
  for (int n = 1;; ++n) {
    // The first missing or empty key ends the list, so a gap hides the rest.
    if (ReadProfileString(kAnimationListSection, FormatText(kAnimationKeyFormat, n), "", name,
                          kAnimationNameCapacity, kSettingsPath) == 0)
      break;
    Animation* animation = new Animation();
    if (loadOne(animation, name) != 1) {
      textureFailed = animation->textureFailed;
      delete animation;
      failed = true;
      break;
    }
    animations->Append(animation);
  }
  SetUpMusic();
  // Nothing loaded: the settings message replaces whatever the first
  // animation said. A later failure keeps its own text, and so does a frame
  // that could not become a texture: the settings are not to blame.
  if (animations->Count() == 0 && !textureFailed) {
    SetLastErrorText("Settings file missing or no animations to load.");
    return 0;
  }
  return failed ? 0 : 1;
}

int AnimationSet::StreamAnimation(Animation* animation, const char* name, const SetMemoryPlan& plan,
                                  size_t* next) {
  const AnimationMemory* memory =
      *next < plan.animations.size() ? &plan.animations[(*next)++] : nullptr;
  if (!memory || memory->name != name || memory->frameBytes.empty())
    return animation->FinishLoad(name, false);
  if (!streamer->Add(animation, name, memory->frameBytes)) {
    SetLastErrorText("Out of memory.");
    return 0;
  }
  const int32_t first = streamer->Fetch(animation, 0);
  if (first != 1) streamer->Remove(animation);  // the set destroys it
  if (first == kTextureFailed) {
    animation->textureFailed = true;
    return 0;
  }
  return animation->FinishLoad(name, first == 1);
}

int AnimationSet::LoadPlanned(const SetMemoryPlan& plan, FrameLoader& loader) {
  if (!plan.error.empty()) {
    SetLastErrorText(plan.error.c_str());
    return 0;
  }
  if (!plan.stream) return LoadWith(loader);
  // Frames streamed while playing are read after Init has put the host's
  // working directory back: they are named from the data folder, which is
  // the working directory now.
  char folder[kPathCapacity];
  const uint32_t length = CurrentDirectory(folder, kPathCapacity);
  delete streamer;
  streamer = new FrameStreamer(loader, plan.budgetBytes, std::string(folder, length));
  size_t next = 0;
  return LoadList([&](Animation* animation, const char* name) {
    return StreamAnimation(animation, name, plan, &next);
  });
}

void AnimationSet::PrepareLayers(const ComposedFrame& frame) {
  if (streamer) streamer->Prepare(frame.main, frame.overlay);
}

AnimationSet::AnimationSet()
    : animations(new AnimationList()),
      follower(nullptr),
      beatLayer(kBeatLayerOff),
      overlayIndex(3),
      mainIndex(0),
      audioSpectrum(nullptr),
      audioWaveform(nullptr),
      streamer(nullptr),
      progress(nullptr) {}

AnimationSet::~AnimationSet() {
  delete streamer;
  delete follower;
  delete animations;
}

void AnimationSet::SetUpMusic() {
  beatLayer = static_cast<int32_t>(ReadSetting(kSettingsPath, kSetMusicSettings, kBeatLayer).value);
  bool wanted = beatLayer != kBeatLayerOff;
  for (uint32_t i = 0; i < animations->Count(); ++i)
    wanted = wanted || animations->At(i)->music.Active();
  // The rule alone asks for nothing: it only says how beats are found.
  const auto rule = static_cast<MusicFollower::BeatRule>(
      static_cast<int32_t>(ReadSetting(kSettingsPath, kSetMusicSettings, kBeatRule).value));
  delete follower;
  follower = wanted ? new MusicFollower(rule) : nullptr;
}

ComposedFrame AnimationSet::Compose() {
  const uint32_t now = ClockMilliseconds();
  const uint32_t count = animations->Count();
  if (count == 0) {
    ShowMessageBox(nullptr, "no animations", "Error", kMbOk);
    return ComposedFrame{};
  }
  // The audio is read only when a [Music] setting asks for it.
  const MusicFollower* music = nullptr;
  if (follower && audioSpectrum && audioWaveform) {
    follower->Feed(audioSpectrum, audioWaveform, now);
    music = follower;
  }
  for (uint32_t i = 0; i < count; ++i) animations->At(i)->Update(now, music);

  // With fewer than four animations a layer's slot may be empty: the main
  // layer is picked only among the animations there are, and an empty slot
  // is not drawn. Every random draw is still made, so the sequence (and with
  // it every animation's timing) is the same whatever the count.
  const uint32_t choices = count < kMainChoices ? count : kMainChoices;
  // With BeatLayer 2 strong beats take the place of the roll; with 1 a
  // strong beat in the frame of a roll wins, so a beat always shows another
  // animation, when there is another.
  const bool rolled = !(follower && beatLayer == kBeatLayerInstead) && RandomInt(0, 100) == 1;
  if (music && beatLayer != kBeatLayerOff && music->StrongBeat()) {
    if (choices > 1) {
      const int32_t others = static_cast<int32_t>(choices) - 1;
      mainIndex = (mainIndex + 1 + RandomInt(0, others - 1)) % static_cast<int32_t>(choices);
    }
    animations->At(static_cast<uint32_t>(mainIndex))->Tint();
  } else if (rolled) {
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
