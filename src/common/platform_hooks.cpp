// The seams shared by both platform implementations: the clock for tests,
// the message-box handler for tests and the checker.
#include "common/platform.h"
#include "common/platform_internal.h"

namespace kelvara {
namespace {
ClockFunction g_clock = nullptr;
MessageBoxFunction g_messageBox = nullptr;
}  // namespace

ClockFunction SetClockForTesting(ClockFunction clock) {
  ClockFunction previous = g_clock;
  g_clock = clock;
  return previous;
}

MessageBoxFunction SetMessageBoxHandler(MessageBoxFunction messageBox) {
  MessageBoxFunction previous = g_messageBox;
  g_messageBox = messageBox;
  return previous;
}

uint32_t ClockMilliseconds() {
  return g_clock ? g_clock() : SystemClockMilliseconds();
}

int ShowMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  if (g_messageBox) return g_messageBox(owner, text, caption, style);
  return SystemMessageBox(owner, text, caption, style);
}

}  // namespace kelvara
