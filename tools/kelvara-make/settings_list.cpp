#include "settings_list.h"

#include <map>
#include <vector>

#include "anim/animation_set.h"
#include "common/format_text.h"
#include "common/ini_lines.h"
#include "common/text.h"

namespace kelvara::make {
namespace {

// A (trimmed) value as the profile reader gives it: one pair of enclosing
// quotes removed.
std::string ValueText(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// The list's key for slot n, as the plug-in reads it ("anim" n).
std::string SlotKey(int slot) {
  return FormatText(kAnimationKeyFormat, slot);
}

struct KeyLine {
  IniLine line;
  std::string value;
};

}  // namespace

const char* LineEndOf(const std::string& text) {
  const size_t newline = text.find('\n');
  if (newline == std::string::npos) return "\r\n";
  return newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

SettingsEdit ListAnimation(const std::string& text, const std::string& name, int slot) {
  SettingsEdit edit;
  edit.text = text;
  const std::string lineEnd = LineEndOf(text);

  // The first list section ([Animations]), as the plug-in finds it: where
  // its last line that holds anything but a comment ends, and its anim<n>
  // keys (the first of each; a key without "=" is there but empty).
  bool inSection = false, found = false;
  size_t insertAt = 0;
  std::map<int, KeyLine> keys;
  IniLineScanner lines(text.data(), text.size());
  for (IniLine line; lines.Next(&line);) {
    const std::string lineName(line.nameBegin, line.nameLength());
    if (line.kind == IniLineKind::kSection || line.kind == IniLineKind::kUnclosedSection) {
      if (found) break;
      inSection =
          line.kind == IniLineKind::kSection && SameIgnoringCase(lineName, kAnimationListSection);
      if (inSection) {
        found = true;
        insertAt = line.next - text.data();
      }
      continue;
    }
    if (!inSection || line.kind != IniLineKind::kKey) continue;
    insertAt = line.next - text.data();
    const int number = NumberedKey(lineName, kAnimationKeyPrefix);
    if (number > 0 && !keys.count(number))
      keys[number] = {line, ValueText(std::string(line.valueBegin, line.valueEnd))};
  }

  int firstFree = 1;
  while (keys.count(firstFree) && !keys[firstFree].value.empty()) ++firstFree;
  if (slot == 0) {
    for (int n = 1; n < firstFree; ++n) {
      if (SameIgnoringCase(keys[n].value, name)) {
        edit.slot = n;
        edit.note = "settings.ini already lists " + name + " as " + SlotKey(n);
        return edit;
      }
    }
    slot = firstFree;
  }
  edit.slot = slot;
  const std::string keyName = SlotKey(slot);
  auto existing = keys.find(slot);
  if (existing != keys.end()) {
    if (existing->second.value == name) {
      edit.note = "settings.ini already lists " + name + " as " + keyName;
      return edit;
    }
    // Rewrite the value, keeping the key as written and the line ending.
    const IniLine& line = existing->second.line;
    const size_t valueAt = (line.equals ? line.equals + 1 : line.nameEnd) - text.data();
    edit.text = text.substr(0, valueAt) + (line.equals ? "" : "=") + name +
                text.substr(line.end - text.data());
    edit.note = existing->second.value.empty() ? "settings.ini: " + keyName + "=" + name
                                               : "settings.ini: " + keyName + "=" + name +
                                                     " (was " + existing->second.value + ")";
  } else if (found) {
    // The line before may be the file's last, without a line ending.
    const bool needsBreak = insertAt == text.size() && !text.empty() && text.back() != '\n';
    edit.text = text.substr(0, insertAt) + (needsBreak ? lineEnd : "") + keyName + "=" + name +
                lineEnd + text.substr(insertAt);
    edit.note = "settings.ini: " + keyName + "=" + name;
  } else {
    const bool needsBreak = !text.empty() && text.back() != '\n';
    const std::string header = std::string("[") + kAnimationListSection + "]";
    edit.text =
        text + (needsBreak ? lineEnd : "") + header + lineEnd + keyName + "=" + name + lineEnd;
    edit.note = "settings.ini: " + header + " " + keyName + "=" + name;
  }
  if (slot > firstFree)
    edit.note += "; note: " + SlotKey(firstFree) +
                 " is missing or empty, so Kelvara stops reading the list before it";
  edit.changed = true;
  return edit;
}

}  // namespace kelvara::make
