#include "common/settings_table.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"
#include "common/text.h"

namespace kelvara {

SettingReading ParseSetting(const char* text, const SettingKey& key, BadValue badValue) {
  SettingReading reading;
  reading.value = key.fallback;
  reading.isNumber = true;
  reading.inRange = true;
  reading.usable = true;
  std::strncpy(reading.text, text, kSettingValueCapacity - 1);
  reading.text[kSettingValueCapacity - 1] = '\0';
  reading.fromFile = reading.text[0] != '\0';
  if (!reading.fromFile) return reading;

  char* end = nullptr;
  const double value = std::strtod(reading.text, &end);
  reading.isNumber = end != reading.text;
  // NaN compares false both ways, so it is out of any range.
  reading.inRange = value >= key.min && value <= key.max;
  reading.usable = reading.isNumber && reading.inRange;
  if (badValue == BadValue::kStrict) {
    // Only blanks may follow the number.
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    reading.usable = reading.usable && *end == '\0' &&
                     (key.kind != ValueKind::kWholeNumber || value == std::floor(value));
  }
  if (badValue == BadValue::kAsRead || reading.usable) reading.value = value;
  return reading;
}

SettingReading ReadSetting(const char* iniPath, const SettingKey& key, BadValue badValue) {
  char text[kSettingValueCapacity];
  ReadProfileString(key.section, key.key, "", text, kSettingValueCapacity, iniPath);
  return ParseSetting(text, key, badValue);
}

int FindSettingKey(const SettingTable& table, const char* section, const char* key) {
  for (size_t i = 0; i < table.count; ++i)
    if (SameIgnoringCase(section, table.keys[i].section) &&
        SameIgnoringCase(key, table.keys[i].key))
      return static_cast<int>(i);
  return -1;
}

}  // namespace kelvara
