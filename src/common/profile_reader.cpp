#include "common/profile_reader.h"

#include <cstring>

#include "common/ini_lines.h"
#include "common/text.h"

namespace kelvara {
namespace {

// Names are compared without regard to ASCII case, blanks around either side
// ignored.
bool SameName(const char* a, size_t aLength, const char* b) {
  const char* bBegin = b;
  const char* bEnd = b + std::strlen(b);
  TrimIniBlanks(bBegin, bEnd);
  return SameIgnoringCase(a, aLength, bBegin, static_cast<size_t>(bEnd - bBegin));
}

// Copies a value the way the Windows profile functions do, including their
// handling of one pair of enclosing quotes when the buffer is short: the
// opening quote is dropped, the rest is copied as far as it fits, and the
// last copied character is dropped when the buffer could hold everything
// after the opening quote.
uint32_t CopyOut(const char* begin, const char* end, char* out, uint32_t size) {
  if (size == 0) return 0;
  bool quoted = end - begin >= 2 && (*begin == '"' || *begin == '\'') && end[-1] == *begin;
  if (quoted) ++begin;
  size_t available = static_cast<size_t>(end - begin);
  size_t length = available < size - 1 ? available : size - 1;
  if (quoted && size >= available && length > 0) --length;
  std::memcpy(out, begin, length);
  out[length] = '\0';
  return static_cast<uint32_t>(length);
}

}  // namespace

uint32_t FindProfileString(const char* text, size_t length, const char* section, const char* key,
                           const char* fallback, char* out, uint32_t size) {
  IniLineScanner lines(text, length);
  IniLine line;
  bool inSection = false;
  while (lines.Next(&line)) {
    if (line.kind == IniLineKind::kSection || line.kind == IniLineKind::kUnclosedSection) {
      // Only the first section of a name is searched, as on Windows.
      if (inSection) break;
      inSection = line.kind == IniLineKind::kSection &&
                  SameName(line.nameBegin, line.nameLength(), section);
      continue;
    }
    if (!inSection || line.kind != IniLineKind::kKey) continue;
    if (!SameName(line.nameBegin, line.nameLength(), key)) continue;
    if (!line.equals) break;  // a key without "=" has no value: the fallback applies
    return CopyOut(line.valueBegin, line.valueEnd, out, size);
  }
  // The fallback loses its trailing blanks (not its leading ones) and, like a
  // value, one pair of enclosing quotes.
  if (!fallback) fallback = "";
  const char* fallbackEnd = fallback + std::strlen(fallback);
  while (fallbackEnd > fallback && IsIniBlank(fallbackEnd[-1])) --fallbackEnd;
  return CopyOut(fallback, fallbackEnd, out, size);
}

}  // namespace kelvara
