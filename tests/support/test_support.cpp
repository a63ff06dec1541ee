/*
 * Backs the two test seams. SteeredClock puts its static Read into the clock seam and makes itself
 * the current clock, keeping the clock and reader it replaced, so nested clocks must end in
 * reverse order. TempFolder claims a new directory under the temporary path and removes it, with
 * its contents, when destroyed.
 */
#include "support/test_support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/platform.h"

namespace kelvara::testing {
namespace {
SteeredClock* g_clock = nullptr;
}  // namespace

SteeredClock::SteeredClock(uint32_t start) : now_(start), previousClock_(g_clock) {
  g_clock = this;
  previous_ = SetClockForTesting(&SteeredClock::Read);
}

SteeredClock::~SteeredClock() {
  SetClockForTesting(previous_);
  g_clock = previousClock_;
}

// Static because the seam takes a plain function pointer; it reaches the live clock through
// g_clock and counts each read.
uint32_t SteeredClock::Read() {
  ++g_clock->reads_;
  return g_clock->now_;
}

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate =
        base / ("kelvara-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
    // create_directory returns false when the name already exists, so the loop draws another name
    // until one is new.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The full path is returned so a test can hand the written file straight to the code under test.
  return full.string();
}

}  // namespace kelvara::testing
