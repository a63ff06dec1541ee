/*
 * Each recorder becomes both the message-box handler and the current recorder while it lives, and
 * on destruction puts back the ones it replaced. Recorders therefore nest as long as they end in
 * reverse order.
 */
#include "common/box_recorder.h"

#include "common/platform.h"

namespace kelvara {
namespace {
BoxRecorder* g_recorder = nullptr;
}  // namespace

BoxRecorder::BoxRecorder() : previousRecorder_(g_recorder) {
  g_recorder = this;
  previous_ = SetMessageBoxHandler(&BoxRecorder::Record);
}

BoxRecorder::~BoxRecorder() {
  SetMessageBoxHandler(previous_);
  g_recorder = previousRecorder_;
}

int BoxRecorder::Record(void* owner, const char* text, const char* caption, unsigned style) {
  BoxRecorder* self = g_recorder;
  self->boxes_.push_back({owner, text ? text : "", caption ? caption : "", style});
  if (!self->answers_.empty()) {
    int answer = self->answers_.front();
    self->answers_.pop_front();
    return answer;
  }
  // The low four bits hold the button group, so a Yes/No box with an icon is still answered No.
  return (style & 0x0f) == kMbYesNo ? kIdNo : kIdOk;
}

}  // namespace kelvara
