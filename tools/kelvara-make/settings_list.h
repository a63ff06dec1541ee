// Listing an animation in settings.ini, section "Animations", as the key
// animN, keeping every other line, comment and line ending as it was.
#pragma once

#include <string>

namespace kelvara::make {

struct SettingsEdit {
  std::string text;  // the new file content
  int slot = 0;      // the N of the key that names the animation
  bool changed = false;
  std::string note;  // for people: what changed, or why nothing did
};

// The line ending a file uses: that of its first line, CR LF for a file
// without one.
const char* LineEndOf(const std::string& text);

// Lists `name` in `text`, the content of settings.ini (empty when the file
// is missing). `slot` 0 takes the first free slot, the first animN that is
// missing or empty, which is where the plug-in's list ends; a name that is
// already listed before that is left where it is. A given slot is set,
// replacing whatever it named.
SettingsEdit ListAnimation(const std::string& text, const std::string& name, int slot);

}  // namespace kelvara::make
