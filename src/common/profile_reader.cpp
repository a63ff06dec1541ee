#include "common/profile_reader.h"

#include <cstring>

namespace kelvara {
namespace {

// The characters Windows trims around names and values; Ctrl-Z is the old
// end-of-file mark some editors still leave behind.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const char* a, size_t aLength, const char* b) {
  size_t bLength = std::strlen(b);
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

void Trim(const char*& begin, const char*& end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
}

uint32_t CopyOut(const char* begin, const char* end, char* out, uint32_t size) {
  if (size == 0) return 0;
  // One pair of matching quotes around the whole value is not part of it.
  if (end - begin >= 2 && (*begin == '"' || *begin == '\'') && end[-1] == *begin) {
    ++begin;
    --end;
  }
  size_t length = static_cast<size_t>(end - begin);
  if (length > size - 1) length = size - 1;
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
    if (!equals) return CopyOut(stop, stop, out, size);
    const char* valueBegin = equals + 1;
    const char* valueEnd = stop;
    Trim(valueBegin, valueEnd);
    return CopyOut(valueBegin, valueEnd, out, size);
  }
  if (!fallback) fallback = "";
  const char* fallbackEnd = fallback + std::strlen(fallback);
  return CopyOut(fallback, fallbackEnd, out, size);
}

}  // namespace kelvara
