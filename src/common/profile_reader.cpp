#include "common/profile_reader.h"

#include <cstring>

#include "common/text.h"

namespace kelvara {
namespace {

// The characters Windows trims around names and values; Ctrl-Z is the old
// end-of-file mark some editors still leave behind.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a';
}

void Trim(const char*& begin, const char*& end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
}

// Names are compared without regard to ASCII case, blanks around either side
// ignored.
bool SameName(const char* a, size_t aLength, const char* b) {
  const char* bBegin = b;
  const char* bEnd = b + std::strlen(b);
  Trim(bBegin, bEnd);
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
  const char* end = text + length;
  const char* line = text;
  // A UTF-8 byte-order mark is not part of the first line.
  if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) line += 3;

  bool inSection = false;
  bool sectionSeen = false;
  while (line < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', end - line));
    const char* next = lineEnd ? lineEnd + 1 : end;
    if (!lineEnd) lineEnd = end;
    const char* begin = line;
    const char* stop = lineEnd;
    Trim(begin, stop);
    line = next;
    if (begin == stop) continue;

    if (*begin == '[') {
      // Only the first section of a name is searched, as on Windows.
      if (inSection) break;
      const char* close = stop;
      while (close > begin && close[-1] != ']') --close;
      if (close == begin) continue;  // no closing bracket: not a section line
      const char* nameBegin = begin + 1;
      const char* nameEnd = close - 1;
      Trim(nameBegin, nameEnd);
      if (!sectionSeen && SameName(nameBegin, nameEnd - nameBegin, section)) {
        inSection = true;
        sectionSeen = true;
      }
      continue;
    }
    if (!inSection || *begin == ';') continue;

    const char* equals = static_cast<const char*>(std::memchr(begin, '=', stop - begin));
    const char* nameEnd = equals ? equals : stop;
    const char* nameBegin = begin;
    Trim(nameBegin, nameEnd);
    if (!SameName(nameBegin, nameEnd - nameBegin, key)) continue;
    if (!equals) break;  // a key without "=" has no value: the fallback applies
    const char* valueBegin = equals + 1;
    const char* valueEnd = stop;
    Trim(valueBegin, valueEnd);
    return CopyOut(valueBegin, valueEnd, out, size);
  }
  // The fallback loses its trailing blanks (not its leading ones) and, like a
  // value, one pair of enclosing quotes.
  if (!fallback) fallback = "";
  const char* fallbackEnd = fallback + std::strlen(fallback);
  while (fallbackEnd > fallback && IsBlank(fallbackEnd[-1])) --fallbackEnd;
  return CopyOut(fallback, fallbackEnd, out, size);
}

}  // namespace kelvara
