// Shared test seams: record message boxes instead of showing them, and steer
// the millisecond clock.
#pragma once

#include <cstdint>
#include <string>

#include "common/box_recorder.h"

namespace kelvara::testing {

// Message boxes recorded instead of shown: the recorder the checker uses.
using RecordedBox = kelvara::RecordedBox;
using MessageBoxRecorder = kelvara::BoxRecorder;

// While alive, the millisecond clock reads `now`.
class SteeredClock {
 public:
  explicit SteeredClock(uint32_t start = 0);
  ~SteeredClock();
  SteeredClock(const SteeredClock&) = delete;
  SteeredClock& operator=(const SteeredClock&) = delete;

  void Set(uint32_t now) { now_ = now; }
  void Advance(uint32_t ms) { now_ += ms; }
  uint32_t now() const { return now_; }
  int reads() const { return reads_; }

 private:
  static uint32_t Read();
  uint32_t now_;
  int reads_ = 0;
  SteeredClock* previousClock_;
  uint32_t (*previous_)();
};

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // Writes `bytes` to path()/relative, creating folders on the way.
  std::string Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::string path_;
};

}  // namespace kelvara::testing
