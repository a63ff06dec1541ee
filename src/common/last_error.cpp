#include "common/last_error.h"

#include <cstring>

namespace kelvara {
namespace {
char g_lastError[kLastErrorCapacity] = "An Error Occurred";
}

void SetLastErrorText(const char* text) {
  // strncpy pads the rest of the 127 characters with NULs; the last byte is
  // never written and stays the terminator.
  std::strncpy(g_lastError, text ? text : "", kLastErrorCapacity - 1);
}

const char* GetLastErrorText() {
  return g_lastError;
}

}  // namespace kelvara
