#include "display_check.h"

namespace kelvara::check {

DisplayReport ReportDisplaySettings(const DisplayReading& reading,
                                    const std::vector<std::string>& keysInSection) {
  DisplayReport report;
  const DisplaySettings defaults;
  for (int key = 0; key < kDisplayKeyCount; ++key) {
    const DisplayKeyInfo& info = kDisplayKeys[key];
    const std::string fallback = DisplayValueText(static_cast<DisplayKey>(key), defaults);
    const std::string name = std::string("[") + kDisplaySection + "] " + info.key;
    const std::string text = reading.text[key];
    switch (reading.state[key]) {
      case DisplayKeyState::kAbsent:
        report.lines.push_back(name + " = " + fallback + " (default)");
        break;
      case DisplayKeyState::kAccepted:
        report.lines.push_back(name + " = " + text + " (file)");
        break;
      case DisplayKeyState::kRejected:
        report.lines.push_back(name + " = " + fallback + " (default; the file's \"" + text +
                               "\" is not accepted)");
        report.warnings.push_back("settings.ini: " + name + " = \"" + text + "\" is not " +
                                  info.accepted + "; the default " + fallback + " is used");
        break;
    }
  }
  for (const std::string& key : keysInSection) {
    if (FindDisplayKey(key.c_str()) < 0)
      report.warnings.push_back("settings.ini has the unknown key [" +
                                std::string(kDisplaySection) + "] " + key);
  }
  return report;
}

}  // namespace kelvara::check
