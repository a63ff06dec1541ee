/*
 * ParseSetting turns one value's text into a SettingReading under the rule its BadValue names,
 * filling in the key's default where the rule rejects the text. ReadSetting fetches that text from
 * the INI file with an empty fallback, so a missing key arrives as empty text and takes the
 * default. SettingValueText goes the other way, and FindSettingKey locates a key in a table by a
 * linear scan.
 */
#include "common/settings_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"
#include "common/text.h"

namespace kelvara {

namespace {

// The number of the value `text` names among `key`'s words, or -1.
int WordValue(const char* text, const SettingKey& key) {
  // The word list ends at a null entry; i % (max + 1) folds later synonyms onto the first words:
  // with max 1 and words "off", "on", "no", "yes", "yes" is index 3 and gives 1.
  for (int i = 0; key.words[i]; ++i)
    if (SameIgnoringCase(text, key.words[i])) return i % (static_cast<int>(key.max) + 1);
  return -1;
}

// Plain decimal digits, or -1. Counting stops once past `max`, so that no
// run of digits overflows.
double DigitsValue(const char* text, double max) {
  double value = 0.0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return -1.0;
    // Once value passes max it stops growing, so any longer run of digits stays just above max and
    // reads as out of range, never as an overflowed number.
    if (value <= max) value = value * 10.0 + (*c - '0');
  }
  return value;
}

}  // namespace

SettingReading ParseSetting(const char* text, const SettingKey& key, BadValue badValue) {
  SettingReading reading;
  reading.value = key.fallback;
  reading.isNumber = true;
  reading.inRange = true;
  reading.usable = true;
  // At most 127 characters are kept; strncpy leaves no terminator when the source is longer, hence
  // the explicit one.
  std::strncpy(reading.text, text, kSettingValueCapacity - 1);
  reading.text[kSettingValueCapacity - 1] = '\0';
  reading.fromFile = reading.text[0] != '\0';
  // Empty text keeps the default with every flag true, so the checker has nothing to warn about.
  if (!reading.fromFile) return reading;

  if (key.kind == ValueKind::kWord) {
    const int value = WordValue(reading.text, key);
    // An unknown word clears all three flags and keeps the default under every BadValue.
    reading.isNumber = reading.inRange = reading.usable = value >= 0;
    if (reading.usable) reading.value = value;
    return reading;
  }
  char* end = nullptr;
  const double value = badValue == BadValue::kExact ? DigitsValue(reading.text, key.max)
                                                    : std::strtod(reading.text, &end);
  // strtod leaves end at the start when no number begins the text, while DigitsValue signals a
  // non-digit with -1.
  reading.isNumber = badValue == BadValue::kExact ? value >= 0.0 : end != reading.text;
  // NaN compares false both ways, so it is out of any range.
  reading.inRange = value >= key.min && value <= key.max;
  reading.usable = reading.isNumber && reading.inRange;
  if (badValue == BadValue::kStrict) {
    // Only blanks may follow the number.
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    reading.usable = reading.usable && *end == '\0' &&
                     (key.kind != ValueKind::kWholeNumber || value == std::floor(value));
  }
  // Under kAsRead even a bad value is kept: "abc" gives 0 and "900" stays 900 above a max of 800.
  if (badValue == BadValue::kAsRead || reading.usable) reading.value = value;
  return reading;
}

SettingReading ReadSetting(const char* iniPath, const SettingKey& key, BadValue badValue,
                           unsigned capacity) {
  char text[kSettingValueCapacity];
  // The capacity is clamped to the local buffer, so a longer table capacity cannot overrun it;
  // longer values arrive cut to capacity - 1 characters.
  ReadProfileString(key.section, key.key, "", text, std::min(capacity, kSettingValueCapacity),
                    iniPath);
  return ParseSetting(text, key, badValue);
}

std::string SettingValueText(const SettingKey& key, double value) {
  // For a word key the value is taken as an index into words, truncated toward zero.
  if (key.kind == ValueKind::kWord) return key.words[static_cast<int>(value)];
  char text[64];
  // %g keeps six significant digits: 0.5 gives "0.5" and 1000000 gives "1e+06".
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

int FindSettingKey(const SettingTable& table, const char* section, const char* key) {
  for (size_t i = 0; i < table.count; ++i)
    if (SameIgnoringCase(section, table.keys[i].section) &&
        SameIgnoringCase(key, table.keys[i].key))
      return static_cast<int>(i);
  // The first matching entry wins, and -1 means no entry in the table matched.
  return -1;
}

}  // namespace kelvara
