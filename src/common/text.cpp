/*
 * Compares runs of characters ignoring ASCII case, trims isspace blanks, and reads the number out
 * of prefixed keys.
 */
#include "common/text.h"

#include <cctype>
#include <cstring>

namespace kelvara {

bool SameIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength) {
  // Different lengths never match, so a prefix of a name is not the same name.
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool SameIgnoringCase(const char* a, const char* b) {
  return SameIgnoringCase(a, std::strlen(a), b, std::strlen(b));
}

std::string TrimSpace(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

int NumberedKey(const char* key, size_t keyLength, const char* prefix) {
  const size_t prefixLength = std::strlen(prefix);
  // At least one digit must follow the prefix and the first may not be '0', so "anim" and "anim01"
  // give 0.
  if (keyLength <= prefixLength || !SameIgnoringCase(key, prefixLength, prefix, prefixLength) ||
      key[prefixLength] == '0')
    return 0;
  int number = 0;
  for (size_t i = prefixLength; i < keyLength; ++i) {
    // Reaching a seventh digit means six were already read (number at least 100000): "anim999999"
    // gives 999999, "anim1000000" gives 0.
    if (key[i] < '0' || key[i] > '9' || number >= 100000) return 0;
    number = number * 10 + (key[i] - '0');
  }
  return number;
}

}  // namespace kelvara
