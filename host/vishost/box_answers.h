// Reading a message box from the outside and choosing the button to press.
// The host sees only the dialog the system built, so the style the plug-in
// passed is inferred back from the buttons and the icon on it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host_options.h"

namespace vishost {

// Dialog control ids of the standard buttons (IDOK ... IDNO).
enum ButtonId : int {
  kButtonOk = 1,
  kButtonCancel = 2,
  kButtonAbort = 3,
  kButtonRetry = 4,
  kButtonIgnore = 5,
  kButtonYes = 6,
  kButtonNo = 7,
};

// Which standard buttons a box shows: bit (1 << id) for each button id.
using ButtonSet = unsigned;
constexpr ButtonSet ButtonBit(int id) {
  return 1u << id;
}

enum class BoxIcon { kNone, kStop, kQuestion, kExclamation, kInformation };

// The MB_* style (button group | icon) that produces these buttons and icon;
// 0xFFFFFFFF when the buttons match no standard group.
unsigned InferBoxStyle(ButtonSet buttons, BoxIcon icon);

const char* ButtonName(int id);

struct BoxChoice {
  int button = 0;
  // True when a queued answer chose it, false for the host's own default.
  bool fromQueue = false;
  // Set when the queued answer was not a button on this box.
  std::string note;
};

// Hands out the queued answers to the boxes that ask a question (more than
// one button), in order. A box with only an OK button is acknowledged without
// using an answer. When the queue is empty the host picks the cautious
// button: No, else Cancel, else the first button it finds.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(const std::vector<BoxAnswer>& answers)
      : answers_(answers.begin(), answers.end()) {}

  BoxChoice Choose(ButtonSet buttons);
  size_t remaining() const { return answers_.size(); }

 private:
  std::deque<BoxAnswer> answers_;
};

}  // namespace vishost
