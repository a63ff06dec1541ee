// Helpers shared by the window tests: the cursor's show count, the thread's
// quit request, the display mode in force, a message box function that can
// look at the system's state while the box would be up, and the rendering
// window's failure seam.
#pragma once

#include <windows.h>

#include <functional>
#include <tuple>
#include <vector>

#include "common/platform.h"
#include "support/test_support.h"
#include "window/render_window.h"

namespace kelvara::testing {

// The cursor's display count (visible while >= 0), left as it was.
inline int CursorCount() {
  int count = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  return count;
}

// Removes a pending quit request; true when there was one.
inline bool TakeQuitRequest() {
  MSG message;
  return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// Dispatches whatever is pending so one test's messages do not reach the next.
inline void DrainMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) DispatchMessageA(&message);
  }
}

// The rendering window's class.
constexpr char kRenderWindowClass[] = "OpenGLRenderingWindowClass";

// Makes one step of the rendering window's Create or Destroy fail while
// alive, and resets the seam whatever the test's outcome.
struct FailStep {
  explicit FailStep(RenderWindow::Step step) { RenderWindow::FailStepForTesting(step); }
  ~FailStep() { RenderWindow::FailStepForTesting(RenderWindow::Step::kNone); }
};

inline bool ClassRegistered(const char* name) {
  WNDCLASSA info;
  return GetClassInfoA(GetModuleHandleA(nullptr), name, &info) != 0;
}

// Width, height and bits per pixel of the display mode in force.
inline std::tuple<DWORD, DWORD, DWORD> CurrentDisplayMode() {
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel};
}

// While alive, message boxes are recorded and `inspect` runs for each one at
// the moment it would be shown; each is answered No or OK.
class InspectingBoxes {
 public:
  explicit InspectingBoxes(std::function<void()> inspect) : inspect_(std::move(inspect)) {
    current_ = this;
    previous_ = SetMessageBoxForTesting(&Show);
  }
  ~InspectingBoxes() {
    SetMessageBoxForTesting(previous_);
    current_ = nullptr;
  }
  const std::vector<RecordedBox>& boxes() const { return boxes_; }

 private:
  static int Show(void* owner, const char* text, const char* caption, unsigned style) {
    current_->boxes_.push_back({owner, text, caption, style});
    current_->inspect_();
    return (style & 0x0f) == kMbYesNo ? kIdNo : kIdOk;
  }
  static inline InspectingBoxes* current_ = nullptr;
  std::function<void()> inspect_;
  std::vector<RecordedBox> boxes_;
  MessageBoxFunction previous_;
};

}  // namespace kelvara::testing
