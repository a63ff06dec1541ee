// INI text split into lines and classified the way the Windows profile
// functions see them. The plug-in's profile reader walks files with it, and
// so do the tools that must see what it sees: the checker listing every key
// a file has, kelvara-make editing settings.ini, which keeps every byte it
// does not change (each line's bounds are positions in the text as given).
#pragma once

#include <cstddef>

namespace kelvara {

enum class IniLineKind {
  kBlank,            // nothing but blanks
  kComment,          // starts with ";"
  kSection,          // "[name]"
  kUnclosedSection,  // "[" without "]": names no section, but ends the one before
  kKey,              // anything else: a name, "=" and a value, or a name alone
};

struct IniLine {
  IniLineKind kind;
  const char* begin;  // first character (after a UTF-8 byte-order mark on the first line)
  const char* end;    // end of the content, before "\n" or "\r\n"
  const char* next;   // first character of the next line
  // A section's name (for an unclosed one, all after "[") or a key's name,
  // without the blanks around it.
  const char* nameBegin;
  const char* nameEnd;
  const char* equals;  // a key's "=", or null for a name alone
  // A key's value without the blanks around it, quotes kept; empty without "=".
  const char* valueBegin;
  const char* valueEnd;
  size_t nameLength() const { return static_cast<size_t>(nameEnd - nameBegin); }
};

// The characters Windows trims around names and values; Ctrl-Z is the old
// end-of-file mark some editors still leave behind.
bool IsIniBlank(char c);
// Moves `begin` and `end` past the blanks at either end.
void TrimIniBlanks(const char*& begin, const char*& end);

class IniLineScanner {
 public:
  IniLineScanner(const char* text, size_t length);
  // The next line, or false at the end of the text.
  bool Next(IniLine* line);

 private:
  const char* at_;
  const char* end_;
};

}  // namespace kelvara
