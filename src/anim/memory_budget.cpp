#include "anim/memory_budget.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "anim/animation_set.h"
#include "common/format_text.h"
#include "common/platform.h"
#include "common/power_of_two.h"
#include "image/bitmap_loader.h"
#include "image/frame_series.h"

namespace kelvara {
namespace {

// A file this large that exists but cannot be mapped is taken to have found
// no room in the address space; a smaller one is left to the loader, whose
// own box reports it.
constexpr uint64_t kLargeFileBytes = 64ull << 20;

// Reads every frame header of one series; stops where the loader would.
class FrameHeaders {
 public:
  // With `checkBudget`, a frame larger than `budget` ends the walk with an
  // error naming it.
  FrameHeaders(AnimationMemory* animation, uint64_t budget, bool checkBudget, std::string* error)
      : animation_(animation), budget_(budget), checkBudget_(checkBudget), error_(error) {}

  bool LoadFrame(const char* path) {
    // One look at the file's size per frame: a series whose files are all
    // the same size (as kelvara-make writes them) has its headers read once.
    // Under Wine every open, map and close is a round trip to the server,
    // and the plan must not cost a streamed start what it saves.
    uint64_t size = 0;
    if (!FileSizeBytes(path, &size)) return false;  // no file: the quiet end
    if (size == sameSize_ && size > 0 && !checkBudget_) {
      animation_->frameBytes.push_back(sameBytes_);
      animation_->totalBytes += sameBytes_;
      return true;
    }
    MappedFile file;
    if (!MapFileReadOnly(path, &file)) {
      // A file that cannot be read at all also ends the series quietly.
      if (!FileOpensForReading(path)) return false;
      if (size >= kLargeFileBytes) {
        *error_ = FormatText("Frame %s (%" PRIu64 " MiB) is too large to map into memory.", path,
                             WholeMiB(size));
        return false;
      }
      return Unreadable();
    }
    BitmapDescription description;
    const BitmapStatus status = DescribeBitmap(file.data, file.size, &description);
    UnmapFile(&file);
    if (status != BitmapStatus::kOk) return Unreadable();
    const uint64_t bytes = FrameTextureBytes(description.width, description.height);
    if (checkBudget_ && bytes > budget_) {
      *error_ = FormatText("Frame %s (%d x %d) needs %" PRIu64
                           " MiB, more than the memory budget of %" PRIu64 " MiB.",
                           path, static_cast<int>(description.width),
                           static_cast<int>(std::abs(description.height)), WholeMiB(bytes),
                           WholeMiB(budget_));
      return false;
    }
    animation_->frameBytes.push_back(bytes);
    animation_->totalBytes += bytes;
    sameSize_ = size;
    sameBytes_ = bytes;
    return true;
  }

 private:
  // A file that is there but will not load: the loader shows its box when
  // it meets it, preloaded or streamed, and the series ends there. It stays
  // in the plan, taking no memory, so that a streamed series meets it too.
  bool Unreadable() {
    animation_->frameBytes.push_back(0);
    return false;
  }

  AnimationMemory* animation_;
  uint64_t sameSize_ = 0;   // the last frame read in full: its file size
  uint64_t sameBytes_ = 0;  // and its texture size
  uint64_t budget_;
  bool checkBudget_;
  std::string* error_;
};

}  // namespace

const char* MemoryModeName(MemoryMode mode) {
  const auto index = static_cast<int32_t>(mode);
  return index >= 0 && index <= 2 ? kMemoryModeWords[index] : kMemoryModeWords[0];
}

MemorySettings ReadMemorySettings(const char* path) {
  MemorySettings settings;
  settings.budgetMiB =
      static_cast<uint32_t>(ReadSetting(path, kMemorySettings, kMemoryBudget).value);
  settings.mode = static_cast<MemoryMode>(
      static_cast<int32_t>(ReadSetting(path, kMemorySettings, kMemoryMode).value));
  return settings;
}

uint64_t FrameTextureBytes(int32_t width, int32_t height) {
  const auto side = [](int32_t length) {
    return static_cast<uint64_t>(GluPowerOfTwo(length < 0 ? -length : length));
  };
  return side(width) * side(height) * 4 * 4 / 3;
}

uint64_t WholeMiB(uint64_t bytes) {
  return (bytes + (1ull << 20) - 1) >> 20;
}

SetMemoryPlan PlanSetMemory(const MemorySettings& settings) {
  SetMemoryPlan plan;
  plan.budgetBytes = settings.BudgetBytes();
  char name[kAnimationNameCapacity];
  std::vector<std::string> names;
  for (int n = 1;; ++n) {
    if (ReadProfileString(kAnimationListSection, FormatText(kAnimationKeyFormat, n), "", name,
                          kAnimationNameCapacity, kSettingsPath) == 0)
      break;
    names.push_back(name);
  }
  // Frame sizes are needed before the mode is known, and a frame larger than
  // the budget matters only when streaming: read all headers first.
  for (const std::string& each : names) {
    AnimationMemory animation;
    animation.name = each;
    FrameHeaders headers(&animation, plan.budgetBytes, false, &plan.error);
    WalkFrameSeries(each.c_str(), [&headers](const char* path) { return headers.LoadFrame(path); });
    plan.totalBytes += animation.totalBytes;
    plan.animations.push_back(std::move(animation));
    if (!plan.error.empty()) return plan;
  }
  switch (settings.mode) {
    case MemoryMode::kPreload:
      plan.stream = false;
      break;
    case MemoryMode::kStream:
      plan.stream = true;
      break;
    case MemoryMode::kAuto:
    default:
      plan.stream = plan.totalBytes > plan.budgetBytes;
      break;
  }
  if (!plan.stream) return plan;
  // Streaming holds at least one frame at a time within the budget.
  for (const AnimationMemory& animation : plan.animations) {
    for (size_t i = 0; i < animation.frameBytes.size(); ++i) {
      if (animation.frameBytes[i] <= plan.budgetBytes) continue;
      const std::string path = FramePath(".", animation.name.c_str(), static_cast<uint32_t>(i + 1));
      // Re-read the header for the sides the message names.
      AnimationMemory scratch;
      FrameHeaders headers(&scratch, plan.budgetBytes, true, &plan.error);
      headers.LoadFrame(path.c_str());
      return plan;
    }
  }
  return plan;
}

}  // namespace kelvara
