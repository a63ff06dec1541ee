#include "settings_list.h"

#include <map>
#include <vector>

#include "anim/animation_set.h"
#include "common/format_text.h"
#include "common/text.h"

namespace kelvara::make {
namespace {

struct Line {
  size_t begin;  // first character
  size_t end;    // end of its content, before the line ending
  size_t next;   // first character of the next line
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    if (end > begin && text[end - 1] == '\r') --end;
    lines.push_back({begin, end, next});
    begin = next;
  }
  return lines;
}

// A value as the profile reader gives it: trimmed, one pair of enclosing
// quotes removed.
std::string ValueText(const std::string& raw) {
  std::string value = TrimSpace(raw);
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
  size_t line;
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
  const std::vector<Line> lines = SplitLines(text);

  // The first list section ([Animations]): its last line that
  // holds anything but a comment, and its anim<n> keys (the first of each).
  bool inSection = false, found = false;
  size_t lastContent = 0;
  std::map<int, KeyLine> keys;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string content =
        TrimSpace(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (!content.empty() && content[0] == '[') {
      if (found) break;
      const size_t close = content.find(']');
      const std::string section =
          TrimSpace(content.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = SameIgnoringCase(section, kAnimationListSection);
      if (inSection) {
        found = true;
        lastContent = i;
      }
      continue;
    }
    if (!inSection || content.empty() || content[0] == ';') continue;
    lastContent = i;
    const size_t equals = content.find('=');
    if (equals == std::string::npos) continue;
    const int number = NumberedKey(TrimSpace(content.substr(0, equals)), kAnimationKeyPrefix);
    if (number > 0 && !keys.count(number))
      keys[number] = {i, ValueText(content.substr(equals + 1))};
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
    const Line& line = lines[existing->second.line];
    const size_t equals = text.find('=', line.begin);
    edit.text = text.substr(0, equals + 1) + name + text.substr(line.end);
    edit.note = existing->second.value.empty() ? "settings.ini: " + keyName + "=" + name
                                               : "settings.ini: " + keyName + "=" + name +
                                                     " (was " + existing->second.value + ")";
  } else if (found) {
    const size_t at = lines[lastContent].next;
    // The line before may be the file's last, without a line ending.
    const bool needsBreak = at == text.size() && !text.empty() && text.back() != '\n';
    edit.text = text.substr(0, at) + (needsBreak ? lineEnd : "") + keyName + "=" + name + lineEnd +
                text.substr(at);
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
