// Shared test seams: record message boxes instead of showing them, and steer
// the millisecond clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kelvara::testing {

struct RecordedBox {
  void* owner;
  std::string text;
  std::string caption;
  unsigned style;
};

// While alive, every box goes to this recorder. Each box is answered with
// the next queued answer, or IDOK/IDNO (for Yes/No boxes) when none is queued.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  void QueueAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  static int Record(void* owner, const char* text, const char* caption, unsigned style);
  std::vector<RecordedBox> boxes_;
  std::deque<int> answers_;
  MessageBoxRecorder* previousRecorder_;
  int (*previous_)(void*, const char*, const char*, unsigned);
};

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
