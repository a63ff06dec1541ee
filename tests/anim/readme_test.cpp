// The data folder's ReadMe.txt holds to the code: every INI key of the
// settings table in its section with the default the plug-in really uses,
// and the failure texts that loading really sets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/animation_settings.h"
#include "anim/memory_budget.h"
#include "anim/music_settings.h"
#include "common/last_error.h"
#include "support/test_support.h"

namespace {

// The key tables of ReadMe.txt: a line "  [Section]   default  meaning"
// starts one, a blank line ends it; each row starts "  Key   default".
std::map<std::string, std::string> DocumentedDefaults(const std::string& text) {
  std::map<std::string, std::string> defaults;
  std::istringstream lines(text);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first.size() > 2 && first.front() == '[' && second == "default") {
      section = first.substr(1, first.size() - 2);
    } else if (line.empty()) {
      section.clear();
    } else if (!section.empty() && line.rfind("    ", 0) != 0 && !second.empty()) {
      defaults[section + "/" + first] = second;
    }
  }
  return defaults;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The ReadMe with every run of white space as one space.
std::string ReadMeFlowed() {
  std::istringstream words(ReadFile(std::string(KELVARA_SOURCE_DIR) + "/data/ReadMe.txt"));
  std::string flowed, word;
  while (words >> word) flowed += (flowed.empty() ? "" : " ") + word;
  return flowed;
}

// Loads the set from a settings.ini with `lines` (none: no file) where the
// animation "ok" has one frame and every other has none, and gives the
// last-error text the plug-in's Init would show.
std::string LoadingText(const char* lines) {
  class Frames : public kelvara::FrameLoader {
   public:
    int32_t LoadFrame(const char* path, uint32_t* cell) override {
      *cell = 1;
      return std::string(path).find("\\ok\\ok1.bmp") != std::string::npos ? 1 : 0;
    }
  } frames;
  kelvara::testing::TempFolder folder;
  if (lines) folder.Write("settings.ini", std::string("[Animations]\n") + lines);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  kelvara::SetLastErrorText("");
  kelvara::AnimationSet set;
  EXPECT_EQ(set.LoadWith(frames), 0);
  std::filesystem::current_path(previous);
  return kelvara::GetLastErrorText();
}

TEST(ReadMe, QuotesTheTextsThatLoadingSets) {
  const std::string readme = ReadMeFlowed();
  const std::string noList = LoadingText(nullptr);
  const std::string firstFrameless = LoadingText("anim1=NAME\n");
  const std::string laterFrameless = LoadingText("anim1=ok\nanim2=NAME\n");
  EXPECT_EQ(LoadingText("anim1=\nanim2=ok\n"), noList);
  for (const std::string& statement :
       {"If settings.ini is missing or lists nothing, Kelvara stops with \"" + noList + "\"",
        "An animation whose first frame is missing stops Kelvara with \"" + laterFrameless + "\"",
        "When that animation is anim1, nothing has loaded yet and Kelvara says \"" +
            firstFrameless + "\" instead."})
    EXPECT_NE(readme.find(statement), std::string::npos) << statement;
}

// The settings tables the ReadMe documents, one key table per section.
// The [Music] keys are in an animation's INI file and in settings.ini.
const kelvara::SettingTable* const kDocumentedTables[] = {
    &kelvara::kAnimationSettings, &kelvara::kAnimationMusicSettings, &kelvara::kSetMusicSettings,
    &kelvara::kMemorySettings};

TEST(ReadMe, DocumentsEveryKeyOfTheSettingsTablesWithItsDefault) {
  std::string text = ReadFile(std::string(KELVARA_SOURCE_DIR) + "/data/ReadMe.txt");
  ASSERT_FALSE(text.empty());
  std::map<std::string, std::string> documented = DocumentedDefaults(text);
  size_t keys = 0;
  for (const kelvara::SettingTable* table : kDocumentedTables) {
    keys += table->count;
    for (size_t i = 0; i < table->count; ++i) {
      const kelvara::SettingKey& key = table->keys[i];
      std::string name = std::string(key.section) + "/" + key.key;
      SCOPED_TRACE(name);
      auto it = documented.find(name);
      ASSERT_NE(it, documented.end()) << "not documented";
      if (key.kind == kelvara::ValueKind::kWord)
        EXPECT_EQ(it->second, kelvara::SettingValueText(key, key.fallback));
      else
        EXPECT_FLOAT_EQ(std::stof(it->second), key.fallback);
    }
  }
  EXPECT_EQ(documented.size(), keys);
}

TEST(ReadMe, DocumentsTheMemoryKeysRangesAndModes) {
  const std::string flowed = ReadMeFlowed();
  const kelvara::SettingKey& budget = kelvara::kMemoryKeys[kelvara::kMemoryBudget];
  EXPECT_NE(flowed.find("Budget " + std::to_string(kelvara::kDefaultMemoryBudgetMiB) + " MiB, " +
                        std::to_string(static_cast<int>(budget.min)) + " to " +
                        std::to_string(static_cast<int>(budget.max)) + ":"),
            std::string::npos);
  EXPECT_NE(flowed.find("With no [Memory] section a set within " +
                        std::to_string(kelvara::kDefaultMemoryBudgetMiB) +
                        " MiB loads exactly as it always did."),
            std::string::npos);
  using kelvara::MemoryMode;
  for (MemoryMode mode : {MemoryMode::kAuto, MemoryMode::kPreload, MemoryMode::kStream}) {
    const std::string documented = std::string(kelvara::MemoryModeName(mode)) + ":";
    EXPECT_NE(flowed.find(documented), std::string::npos) << documented;
  }
  EXPECT_EQ(kelvara::MemorySettings().mode, MemoryMode::kAuto);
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
    if (line.rfind("anim", 0) != 0) continue;
    ++keys;
    EXPECT_NE(readme.find("  " + line + "\n"), std::string::npos) << line;
  }
  EXPECT_GE(keys, 4);
}

}  // namespace
