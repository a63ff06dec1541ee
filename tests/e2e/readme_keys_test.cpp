// The data folder's ReadMe.txt documents every INI key an animation reads,
// in its section, with the default the plug-in really uses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "anim/animation_settings.h"
#include "anim/music_settings.h"

namespace {

// The key tables of ReadMe.txt: a line "  [Section]   default  meaning"
// starts one, a blank line ends it; each row starts "  Key   default".
std::map<std::string, std::string> DocumentedDefaults(const std::string& text) {
  std::map<std::string, std::string> defaults;
  std::istringstream lines(text);
  std::string line, section;
  while (std::getline(lines, line)) {
    // Strips the '\r' of CRLF lines, so a blank CRLF line reads as empty and ends its table.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    // A header needs a bracketed first word of at least one character and "default" as its second
    // word; "[FPS] default" opens section "FPS".
    if (first.size() > 2 && first.front() == '[' && second == "default") {
      section = first.substr(1, first.size() - 2);
    } else if (line.empty()) {
      section.clear();
    } else if (!section.empty() && line.rfind("    ", 0) != 0 && !second.empty()) {
      // Lines indented four or more spaces continue a meaning and are skipped. A row is stored as
      // "Section/Key" mapped to its second word, and a repeated key keeps its last row.
      defaults[section + "/" + first] = second;
    }
  }
  return defaults;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the '\r' bytes that the parsers expect. A file that cannot be opened yields
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReadMe, DocumentsEveryAnimationKeyWithItsDefault) {
  std::string text = ReadFile(std::string(KELVARA_SOURCE_DIR) + "/data/ReadMe.txt");
  // An empty text means ReadMe.txt was not found, which would make every later check meaningless.
  ASSERT_FALSE(text.empty());
  std::map<std::string, std::string> documented = DocumentedDefaults(text);
  // Comparing counts also fails when ReadMe documents a key the code does not read.
  EXPECT_EQ(documented.size(), static_cast<size_t>(kelvara::kAnimationSettingCount +
                                                   kelvara::kAnimationMusicSettingCount +
                                                   kelvara::kSetMusicSettingCount));
  for (const kelvara::AnimationSettingKey& key : kelvara::kAnimationSettingKeys) {
    std::string name = std::string(key.section) + "/" + key.key;
    SCOPED_TRACE(name);
    auto it = documented.find(name);
    ASSERT_NE(it, documented.end()) << "not documented";
    // std::stof throws if the documented default is not a number.
    EXPECT_FLOAT_EQ(std::stof(it->second), key.fallback);
  }
}

TEST(ReadMe, DocumentsEveryMusicKeyWithItsDefault) {
  std::string text = ReadFile(std::string(KELVARA_SOURCE_DIR) + "/data/ReadMe.txt");
  std::map<std::string, std::string> documented = DocumentedDefaults(text);
  // Walks both music key arrays through a pointer to their first element. The pointer tells which
  // count applies, and both arrays share the music section.
  for (const auto* keys : {&kelvara::kAnimationMusicKeys[0], &kelvara::kSetMusicKeys[0]}) {
    const int count = keys == &kelvara::kSetMusicKeys[0]
                          ? static_cast<int>(kelvara::kSetMusicSettingCount)
                          : static_cast<int>(kelvara::kAnimationMusicSettingCount);
    for (int i = 0; i < count; ++i) {
      std::string name = std::string(kelvara::kMusicSection) + "/" + keys[i].key;
      SCOPED_TRACE(name);
      auto it = documented.find(name);
      ASSERT_NE(it, documented.end()) << "not documented";
      EXPECT_FLOAT_EQ(std::stof(it->second), keys[i].fallback);
    }
  }
}

TEST(ReadMe, TheSettingsExampleMatchesTheSampleList) {
  std::string readme = ReadFile(std::string(KELVARA_SOURCE_DIR) + "/data/ReadMe.txt");
  std::string settings = ReadFile(std::string(KELVARA_SOURCE_DIR) + "/data/settings.ini");
  size_t start = settings.find("[Animations]");
  ASSERT_NE(start, std::string::npos);
  std::istringstream lines(settings.substr(start));
  std::string line;
  int keys = 0;
  while (std::getline(lines, line)) {
    // Lines keep any '\r', so each sample line must appear in ReadMe byte for byte, indented two
    // spaces.
    if (line.rfind("anim", 0) != 0) continue;
    ++keys;
    EXPECT_NE(readme.find("  " + line + "\n"), std::string::npos) << line;
  }
  // Guards against the loop passing trivially because it found no sample keys.
  EXPECT_GE(keys, 4);
}

}  // namespace
