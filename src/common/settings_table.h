// INI settings described as tables: for each key its section, name, default,
// the range of values that make sense and the unit. A program reads its keys
// through ReadSetting; kelvara-check walks the same tables to report every
// value and warn about bad ones, and the ReadMe test holds the documentation
// to them. A new group of settings is one more table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvara {

struct SettingKey {
  const char* section;
  const char* key;
  float fallback;  // when the file, section or key is missing or the value empty
  float min;       // values from min to max (both included) make sense
  float max;
  const char* unit;
};

// What a value gives when it is not a number or lies outside its range.
enum class BadValue {
  kAsRead,   // the number as read ("abc" reads as 0); the checker warns
  kDefault,  // the key's default; the checker warns
};

struct SettingTable {
  const char* file;  // how the checker names the file, e.g. "NAME.ini"
  const SettingKey* keys;
  size_t count;
  BadValue badValue;
};

// Values are read into buffers of this size.
constexpr unsigned kSettingValueCapacity = 128;

// One key as read from an INI file.
struct SettingReading {
  double value;   // what the program uses
  bool fromFile;  // the file gave text for the key; otherwise the default applies
  bool isNumber;  // the text starts with a number
  bool inRange;   // the number read lies within the key's range
  char text[kSettingValueCapacity];  // as the file has it; empty for the default
};

// Reads key `index` of `table` from the INI file at `iniPath` with the
// private-profile reader: no characters give the default; otherwise the
// text's number (atof), or, where the table says so, the default for text
// that is no number or a number out of range.
SettingReading ReadSetting(const char* iniPath, const SettingTable& table, size_t index);

}  // namespace kelvara
