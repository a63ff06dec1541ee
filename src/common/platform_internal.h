// The real services behind the test seams, one implementation per platform.
#pragma once

#include <cstdint>

namespace kelvara {
uint32_t SystemClockMilliseconds();
int SystemMessageBox(void* owner, const char* text, const char* caption, unsigned style);
}  // namespace kelvara
