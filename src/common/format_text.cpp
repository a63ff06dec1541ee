#include "common/format_text.h"

#include <cstdarg>
#include <cstdio>

namespace kelvara {
namespace {
char g_ring[kFormatRingSize][kFormatBufferSize];
int g_next = 0;
}  // namespace

const char* FormatText(const char* format, ...) {
  char* buffer = g_ring[g_next];
  g_next = (g_next + 1) % kFormatRingSize;
  va_list args;
  va_start(args, format);
  // At most 511 characters; the last byte stays the terminator.
  std::vsnprintf(buffer, kFormatBufferSize, format, args);
  va_end(args);
  buffer[kFormatBufferSize - 1] = '\0';
  return buffer;
}

}  // namespace kelvara
