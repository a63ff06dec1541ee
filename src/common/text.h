// Small text helpers shared by the plug-in and its tools, so that names read
// from INI files compare the same way everywhere: ASCII case is ignored (as
// the Windows profile functions ignore it), whatever the C locale says.
#pragma once

#include <cstddef>
#include <string>

namespace kelvara {

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the two runs of characters are the same but for ASCII case.
bool SameIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength);
bool SameIgnoringCase(const char* a, const char* b);
inline bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return SameIgnoringCase(a.data(), a.size(), b.data(), b.size());
}

// `text` without the white space (as isspace has it) at either end.
std::string TrimSpace(const std::string& text);

// The number of a key made of `prefix` (any case) and a number without
// leading zeros, as "anim12" is for "anim"; 0 for any other key, and for
// numbers of seven digits or more, which no list reaches.
int NumberedKey(const char* key, size_t keyLength, const char* prefix);
inline int NumberedKey(const std::string& key, const char* prefix) {
  return NumberedKey(key.data(), key.size(), prefix);
}

}  // namespace kelvara
