#include "box_answers.h"

namespace vishost {

namespace {

constexpr unsigned kUnknownStyle = 0xFFFFFFFFu;

int ButtonFor(BoxAnswer answer) {
  switch (answer) {
    case BoxAnswer::kYes:
      return kButtonYes;
    case BoxAnswer::kNo:
      return kButtonNo;
    case BoxAnswer::kOk:
      return kButtonOk;
    case BoxAnswer::kCancel:
      return kButtonCancel;
  }
  return kButtonCancel;
}

int CautiousButton(ButtonSet buttons) {
  for (int id : {kButtonNo, kButtonCancel, kButtonOk, kButtonIgnore, kButtonAbort, kButtonRetry,
                 kButtonYes}) {
    if (buttons & ButtonBit(id)) return id;
  }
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
    if (group.buttons == buttons) style = group.style;
  }
  if (style == kUnknownStyle) return style;
  switch (icon) {
    case BoxIcon::kNone:
      break;
    case BoxIcon::kStop:
      style |= 0x10;
      break;
    case BoxIcon::kQuestion:
      style |= 0x20;
      break;
    case BoxIcon::kExclamation:
      style |= 0x30;
      break;
    case BoxIcon::kInformation:
      style |= 0x40;
      break;
  }
  return style;
}

const char* ButtonName(int id) {
  switch (id) {
    case kButtonOk:
      return "ok";
    case kButtonCancel:
      return "cancel";
    case kButtonAbort:
      return "abort";
    case kButtonRetry:
      return "retry";
    case kButtonIgnore:
      return "ignore";
    case kButtonYes:
      return "yes";
    case kButtonNo:
      return "no";
  }
  return "none";
}

BoxChoice BoxAnswerer::Choose(ButtonSet buttons) {
  BoxChoice choice;
  if (buttons == ButtonBit(kButtonOk)) {
    choice.button = kButtonOk;
    return choice;
  }
  if (!answers_.empty()) {
    BoxAnswer answer = answers_.front();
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
