// Reads one value from INI text by the rules GetPrivateProfileStringA follows,
// so the native build finds exactly what Windows finds in the same file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvara {

// Looks up `key` in the first section named `section` of `text` (names
// compared without regard to ASCII case, surrounding blanks ignored) and
// copies its value, blanks trimmed and one pair of enclosing quotes removed,
// into `out`. Falls back to `fallback` when the section or key is missing.
// Copies at most size - 1 characters, always terminates when size > 0, and
// returns the number of characters copied.
uint32_t FindProfileString(const char* text, size_t length, const char* section, const char* key,
                           const char* fallback, char* out, uint32_t size);

}  // namespace kelvara
