/*
 * Builds the checker's [Display] report from a DisplayReading: one line per key of
 * kDisplaySettings, in table order, saying whether the default, the file's value or a rejected
 * file value replaced by the default is in use. Warnings cover rejected values and keys in the
 * section that the table lacks. reading.keys is indexed in step with the table's keys.
 */
#include "display_check.h"

namespace kelvara::check {
namespace {

// What a key takes, as its warning says it: "fit or fill", "a whole number
// from 64 to 8192".
std::string AcceptedValues(const SettingKey& key) {
  if (key.kind != ValueKind::kWord)
    return std::string(key.kind == ValueKind::kWholeNumber ? "a whole number" : "a number") +
           " from " + SettingValueText(key, key.min) + " to " + SettingValueText(key, key.max);
  std::string text;
  // For word keys, max holds the index of the last word: the words fit and fill with max 1 give
  // "fit or fill", and three words give "a, b or c".
  const int last = static_cast<int>(key.max);
  for (int i = 0; i <= last; ++i)
    text += (i == 0 ? "" : i == last ? " or " : ", ") + std::string(key.words[i]);
  return text;
}

}  // namespace

DisplayReport ReportDisplaySettings(const DisplayReading& reading,
                                    const std::vector<std::string>& keysInSection) {
  const SettingTable& table = kDisplaySettings;
  DisplayReport report;
  for (size_t i = 0; i < table.count; ++i) {
    const SettingKey& key = table.keys[i];
    const SettingReading& value = reading.keys[i];
    const std::string fallback = SettingValueText(key, key.fallback);
    const std::string name = std::string("[") + key.section + "] " + key.key;
    const std::string text = value.text;
    // A key absent from the file is the default and raises no warning.
    if (!value.fromFile) {
      report.lines.push_back(name + " = " + fallback + " (default)");
    } else if (value.usable) {
      report.lines.push_back(name + " = " + text + " (file)");
    } else {
      report.lines.push_back(name + " = " + fallback + " (default; the file's \"" + text +
                             "\" is not accepted)");
      report.warnings.push_back(table.file + (": " + name) + " = \"" + text + "\" is not " +
                                AcceptedValues(key) + "; the default " + fallback + " is used");
    }
  }
  for (const std::string& key : keysInSection) {
    // A negative result means the table has no such key in [Display].
    if (FindSettingKey(table, kDisplaySection, key.c_str()) < 0)
      report.warnings.push_back(std::string(table.file) + " has the unknown key [" +
                                kDisplaySection + "] " + key);
  }
  return report;
}

}  // namespace kelvara::check
