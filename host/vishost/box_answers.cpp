/*
 * Chooses which button a simulated message box is answered with, and gives names and style values
 * for reporting. BoxAnswerer::Choose answers an OK-only box with OK without using a queued answer.
 * Otherwise it takes the next queued answer, uses it if the box shows that button and records a
 * note if it does not, and falls back to the most cautious button shown. InferBoxStyle maps an
 * exact button set and icon back to a MessageBox style value.
 */
#include "box_answers.h"

#include <cstddef>
#include <iterator>

namespace vishost {

namespace {

constexpr unsigned kUnknownStyle = 0xFFFFFFFFu;

int ButtonFor(BoxAnswer answer) {
  // In BoxAnswer order.
  constexpr int kButtons[] = {kButtonYes, kButtonNo, kButtonOk, kButtonCancel};
  const size_t i = static_cast<size_t>(answer);
  // An answer past the table maps to Cancel.
  return i < std::size(kButtons) ? kButtons[i] : kButtonCancel;
}

int CautiousButton(ButtonSet buttons) {
  // Buttons that back out come first, Yes last.
  for (int id : {kButtonNo, kButtonCancel, kButtonOk, kButtonIgnore, kButtonAbort, kButtonRetry,
                 kButtonYes}) {
    if (buttons & ButtonBit(id)) return id;
  }
  // 0 when the set holds none of these buttons.
  return 0;
}

}  // namespace

unsigned InferBoxStyle(ButtonSet buttons, BoxIcon icon) {
  // MB_OK .. MB_RETRYCANCEL, by the exact set of buttons each shows.
  static const struct {
    ButtonSet buttons;
    unsigned style;
  } kGroups[] = {
      {ButtonBit(kButtonOk), 0x0},
      {ButtonBit(kButtonOk) | ButtonBit(kButtonCancel), 0x1},
      {ButtonBit(kButtonAbort) | ButtonBit(kButtonRetry) | ButtonBit(kButtonIgnore), 0x2},
      {ButtonBit(kButtonYes) | ButtonBit(kButtonNo) | ButtonBit(kButtonCancel), 0x3},
      {ButtonBit(kButtonYes) | ButtonBit(kButtonNo), 0x4},
      {ButtonBit(kButtonRetry) | ButtonBit(kButtonCancel), 0x5},
  };
  unsigned style = kUnknownStyle;
  for (const auto& group : kGroups) {
    // Only an exact match counts: Yes plus No gives 0x4, and Yes alone stays unknown.
    if (group.buttons == buttons) style = group.style;
  }
  if (style == kUnknownStyle) return style;
  // MB_ICONSTOP .. MB_ICONINFORMATION are 0x10 .. 0x40, in BoxIcon order.
  return style | 0x10u * static_cast<unsigned>(icon);
}

const char* ButtonName(int id) {
  // By button id, IDOK (1) to IDNO (7).
  constexpr const char* kNames[] = {"none",  "ok",     "cancel", "abort",
                                    "retry", "ignore", "yes",    "no"};
  // Id 0 and ids outside the table give "none".
  return id > 0 && id < static_cast<int>(std::size(kNames)) ? kNames[id] : "none";
}

BoxChoice BoxAnswerer::Choose(ButtonSet buttons) {
  BoxChoice choice;
  if (buttons == ButtonBit(kButtonOk)) {
    choice.button = kButtonOk;
    return choice;
  }
  if (!answers_.empty()) {
    BoxAnswer answer = answers_.front();
    // The answer is used up even when this box lacks its button.
    answers_.pop_front();
    int wanted = ButtonFor(answer);
    if (buttons & ButtonBit(wanted)) {
      choice.button = wanted;
      choice.fromQueue = true;
      return choice;
    }
    choice.note = std::string("answer '") + AnswerName(answer) + "' is not a button of this box";
  }
  choice.button = CautiousButton(buttons);
  return choice;
}

}  // namespace vishost
