// INI settings described as tables: for each key its section, name, default,
// the range of values that make sense, the unit, whether it takes fractions
// or is a word, and what it does. A program reads its keys through ReadSetting; kelvara-check
// walks the same tables to report every value and warn about bad ones,
// kelvara-make writes them into new files with their explanations, and the
// ReadMe test holds the documentation to them. A new group of settings is one
// more table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvara {

enum class ValueKind {
  kNumber,
  kWholeNumber,  // a count or a choice: no fraction allowed where the table is strict
  // One of the key's words, ASCII case ignored. The first max + 1 words name
  // the values 0 to max; any further words say the same again in that order
  // ("yes" for "on"). The default is the number of its word.
  kWord,
};

struct SettingKey {
  const char* section;
  const char* key;
  float fallback;  // when the file, section or key is missing or the value empty
  float min;       // values from min to max (both included) make sense
  float max;
  const char* unit;
  const char* explanation = nullptr;  // for people, as a comment in the files kelvara-make writes
  ValueKind kind = ValueKind::kNumber;
  const char* const* words = nullptr;  // for kWord: the words, ending in null
};

// What a value gives when it is not a number or lies outside its range.
enum class BadValue {
  kAsRead,   // the number as read ("abc" reads as 0); the checker warns
  kDefault,  // the key's default; the checker warns
  // The default also for anything but blanks after the number and for a
  // fraction where a whole number belongs; the checker warns.
  kStrict,
  // The default for anything but one of a word key's words or, for a number,
  // plain decimal digits within the range ("800px", "-5", "+800", "8e2" and
  // "800.0" are none); the checker warns. For settings typed by hand, where a
  // guess at what was meant would hide the mistake.
  kExact,
};

// Values are read into buffers of this size at most.
constexpr unsigned kSettingValueCapacity = 128;

struct SettingTable {
  const char* file;  // how the checker names the file, e.g. "NAME.ini"
  const SettingKey* keys;
  size_t count;
  BadValue badValue;
  // The reader's buffer for each value: longer values are cut to one less.
  unsigned valueCapacity = kSettingValueCapacity;
};

// One key as read from an INI file.
struct SettingReading {
  double value;   // what the program uses
  bool fromFile;  // the file gave text for the key; otherwise the default applies
  bool isNumber;  // the text starts with a number (for kExact, is one; for a word key, is a word)
  bool inRange;   // the number read lies within the key's range
  bool usable;    // the value is the text's, as the table's rule for bad values has it
  char text[kSettingValueCapacity];  // as the file has it; empty for the default
};

// Takes `text` (as the profile reader gives it) as a value of `key`: no
// characters give the default; otherwise the text's number (atof) or the
// number of its word, or, where `badValue` says so (and always for a word
// key), the default for text that is no usable value.
SettingReading ParseSetting(const char* text, const SettingKey& key, BadValue badValue);

// Reads `key` from the INI file at `iniPath` with the private-profile reader.
SettingReading ReadSetting(const char* iniPath, const SettingKey& key, BadValue badValue,
                           unsigned capacity = kSettingValueCapacity);
inline SettingReading ReadSetting(const char* iniPath, const SettingTable& table, size_t index) {
  return ReadSetting(iniPath, table.keys[index], table.badValue, table.valueCapacity);
}

// A value of `key` as a file would give it: its word, or the number.
std::string SettingValueText(const SettingKey& key, double value);

// The index in `table` of the key `key` (ASCII case ignored) of `section`, or -1.
int FindSettingKey(const SettingTable& table, const char* section, const char* key);

}  // namespace kelvara
