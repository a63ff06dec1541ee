// How much memory an animation set's textures take, the budget they must fit
// and whether the set is loaded whole at start (preload) or its frames are
// decoded as they come up (stream). A 32-bit player has 2 GiB of address
// space (4 GiB with the large-address flag) for itself, its other plug-ins,
// the GL driver and us; a set that outgrows what the driver can allocate
// used to draw black textures or take the host down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/settings_table.h"

namespace kelvara {

// settings.ini's optional [Memory] section.
inline constexpr char kMemorySection[] = "Memory";

// The default budget, in MiB. Measured in a host without the large-address
// flag, the driver's allocations fail at about 1.2 GiB of textures; the player
// itself, its other plug-ins and the driver's own copies need a share of the
// same 2 GiB, and one frame in flight needs contiguous room besides. A third
// of that ceiling leaves room for all of them on a busy player.
constexpr uint32_t kDefaultMemoryBudgetMiB = 384;
constexpr uint32_t kMinMemoryBudgetMiB = 1;
constexpr uint32_t kMaxMemoryBudgetMiB = 3072;

// How the set is held: by its size against the budget, or always one way.
enum class MemoryMode : int32_t { kAuto = 0, kPreload = 1, kStream = 2 };

inline constexpr const char* kMemoryModeWords[] = {"auto", "preload", "stream", nullptr};

inline constexpr SettingKey kMemoryKeys[] = {
    {kMemorySection, "Budget", static_cast<float>(kDefaultMemoryBudgetMiB),
     static_cast<float>(kMinMemoryBudgetMiB), static_cast<float>(kMaxMemoryBudgetMiB), "MiB",
     "What the frames' textures may take; a set that needs more is streamed.",
     ValueKind::kWholeNumber},
    {kMemorySection, "Mode", 0.0f, 0.0f, 2.0f, "",
     "auto: preload a set within the budget, stream a larger one; preload: always load every "
     "frame at the start; stream: always stream.",
     ValueKind::kWord, kMemoryModeWords},
};
enum MemorySetting { kMemoryBudget, kMemoryMode, kMemorySettingCount };
static_assert(sizeof(kMemoryKeys) / sizeof(kMemoryKeys[0]) == kMemorySettingCount);

// A budget that is no whole number in range, or a mode that is none of the
// words, gives the default.
inline constexpr SettingTable kMemorySettings = {"settings.ini", kMemoryKeys, kMemorySettingCount,
                                                 BadValue::kStrict};

struct MemorySettings {
  uint32_t budgetMiB = kDefaultMemoryBudgetMiB;
  MemoryMode mode = MemoryMode::kAuto;
  uint64_t BudgetBytes() const { return static_cast<uint64_t>(budgetMiB) << 20; }
};

// Reads [Memory] of the INI file at `path` through the settings table: a
// missing key or a bad value is the key's default.
MemorySettings ReadMemorySettings(const char* path);

// The name of a mode, for reports.
const char* MemoryModeName(MemoryMode mode);

// What one frame takes as a texture: 4 bytes a pixel (drivers keep RGB as
// RGBA) and a third more for the mipmap chain, at the sides GLU scales the
// picture to (a 768 x 768 frame becomes a 1024 x 1024 texture).
uint64_t FrameTextureBytes(int32_t width, int32_t height);

// One listed animation's frames as the loader will meet them.
struct AnimationMemory {
  std::string name;
  // Per frame, in number order; a last entry of 0 is a file that is there
  // but does not describe a bitmap, where the loader will end the series.
  std::vector<uint64_t> frameBytes;
  uint64_t totalBytes = 0;
};

struct SetMemoryPlan {
  std::vector<AnimationMemory> animations;  // in list order
  uint64_t totalBytes = 0;
  uint64_t budgetBytes = 0;
  bool stream = false;
  // Set when the set cannot play at all: a frame that cannot be mapped or
  // that alone is larger than the budget. Names the file, its size and why.
  std::string error;
};

// Reads the list of animations in ".\settings.ini" the way the set does and
// the headers of every frame of each (no pixel is decoded, no box is shown),
// adds up what their textures need and chooses preload or stream. The walk
// of a series ends where the loader's would: at a missing file, or at one
// whose headers do not describe a bitmap (kept, for the loader to report).
SetMemoryPlan PlanSetMemory(const MemorySettings& settings);

// Bytes as whole MiB, rounded up, for messages and reports.
uint64_t WholeMiB(uint64_t bytes);

}  // namespace kelvara
