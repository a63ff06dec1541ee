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

namespace kelvara {

// settings.ini's optional [Memory] section.
inline constexpr char kMemorySection[] = "Memory";
inline constexpr char kMemoryBudgetKey[] = "Budget";  // MiB
inline constexpr char kMemoryModeKey[] = "Mode";      // auto, preload or stream

// The default budget, in MiB. Measured in a host without the large-address
// flag, the driver's allocations fail at about 1.2 GiB of textures; the player
// itself, its other plug-ins and the driver's own copies need a share of the
// same 2 GiB, and one frame in flight needs contiguous room besides. A third
// of that ceiling leaves room for all of them on a busy player.
constexpr uint32_t kDefaultMemoryBudgetMiB = 384;
constexpr uint32_t kMinMemoryBudgetMiB = 1;
constexpr uint32_t kMaxMemoryBudgetMiB = 3072;

enum class MemoryMode { kAuto, kPreload, kStream };

struct MemorySettings {
  uint32_t budgetMiB = kDefaultMemoryBudgetMiB;
  MemoryMode mode = MemoryMode::kAuto;
  bool budgetFromFile = false;
  bool modeFromFile = false;
  uint64_t BudgetBytes() const { return static_cast<uint64_t>(budgetMiB) << 20; }
};

// Reads [Memory] of the INI file at `path`. A missing key is its default; a
// bad value is the default too, and `problems` (when given) gets one line
// saying what was wrong.
MemorySettings ReadMemorySettings(const char* path, std::vector<std::string>* problems = nullptr);

// The name of a mode as the INI file writes it.
const char* MemoryModeName(MemoryMode mode);

// What one frame takes as a texture: 4 bytes a pixel (drivers keep RGB as
// RGBA) and a third more for the mipmap chain.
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
