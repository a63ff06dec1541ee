/*
 * Splits INI text into lines one at a time and classifies each line. Its bounds are pointers into
 * the caller's text, so the text must outlive them. Blanks, including Ctrl-Z, are trimmed around
 * lines, names and values. The scanner keeps only its position.
 */
#include "common/ini_lines.h"

#include <cstring>

namespace kelvara {
bool IsIniBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a';
}

void TrimIniBlanks(const char*& begin, const char*& end) {
  while (begin < end && IsIniBlank(*begin)) ++begin;
  while (end > begin && IsIniBlank(end[-1])) --end;
}

IniLineScanner::IniLineScanner(const char* text, size_t length) : at_(text), end_(text + length) {
  // A UTF-8 byte-order mark is not part of the first line.
  if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
}

bool IniLineScanner::Next(IniLine* line) {
  if (at_ >= end_) return false;
  const char* newline = static_cast<const char*>(std::memchr(at_, '\n', end_ - at_));
  line->begin = at_;
  line->next = newline ? newline + 1 : end_;
  line->end = newline ? newline : end_;
  // A "\r" before the "\n" is left out of the content but is still passed over by next, so CRLF
  // and LF lines give the same content.
  if (line->end > line->begin && line->end[-1] == '\r') --line->end;
  at_ = line->next;

  const char* begin = line->begin;
  const char* stop = line->end;
  TrimIniBlanks(begin, stop);
  line->nameBegin = line->nameEnd = begin;
  line->equals = nullptr;
  line->valueBegin = line->valueEnd = stop;
  if (begin == stop) {
    line->kind = IniLineKind::kBlank;
  } else if (*begin == '[') {
    // The name runs to the last "]".
    const char* close = stop;
    while (close > begin && close[-1] != ']') --close;
    line->kind = close == begin ? IniLineKind::kUnclosedSection : IniLineKind::kSection;
    line->nameBegin = begin + 1;
    // For "[a]b]" the name is "a]b". With no "]", it is everything after "[".
    line->nameEnd = close == begin ? stop : close - 1;
    TrimIniBlanks(line->nameBegin, line->nameEnd);
  } else if (*begin == ';') {
    line->kind = IniLineKind::kComment;
  } else {
    line->kind = IniLineKind::kKey;
    // Only the first "=" splits the line, so a value may hold more "=" signs.
    line->equals = static_cast<const char*>(std::memchr(begin, '=', stop - begin));
    line->nameEnd = line->equals ? line->equals : stop;
    TrimIniBlanks(line->nameBegin, line->nameEnd);
    if (line->equals) {
      line->valueBegin = line->equals + 1;
      TrimIniBlanks(line->valueBegin, line->valueEnd);
    }
  }
  return true;
}

}  // namespace kelvara
