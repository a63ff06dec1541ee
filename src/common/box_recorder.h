// Message boxes collected instead of shown. The checker runs the plug-in's
// own loading code under a recorder to report which boxes the plug-in would
// show; tests assert on what they collect.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace kelvara {

struct RecordedBox {
  void* owner;
  std::string text;
  std::string caption;
  unsigned style;
};

// While alive, every box goes to this recorder (recorders nest; the newest
// collects). Each box is answered with the next queued answer, or IDOK/IDNO
// (for Yes/No boxes) when none is queued.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  void QueueAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  static int Record(void* owner, const char* text, const char* caption, unsigned style);
  std::vector<RecordedBox> boxes_;
  std::deque<int> answers_;
  BoxRecorder* previousRecorder_;
  int (*previous_)(void*, const char*, const char*, unsigned);
};

}  // namespace kelvara
