#include "common/settings_table.h"

#include <cstdlib>

#include "common/platform.h"

namespace kelvara {

SettingReading ReadSetting(const char* iniPath, const SettingTable& table, size_t index) {
  const SettingKey& key = table.keys[index];
  SettingReading reading;
  reading.value = key.fallback;
  reading.isNumber = true;
  reading.inRange = true;
  reading.fromFile = ReadProfileString(key.section, key.key, "", reading.text,
                                       kSettingValueCapacity, iniPath) != 0;
  if (!reading.fromFile) return reading;

  char* end = nullptr;
  std::strtod(reading.text, &end);
  reading.isNumber = end != reading.text;
  const double value = std::atof(reading.text);
  // NaN compares false both ways, so it is out of any range.
  reading.inRange = value >= key.min && value <= key.max;
  if (table.badValue == BadValue::kAsRead || (reading.isNumber && reading.inRange))
    reading.value = value;
  return reading;
}

}  // namespace kelvara
