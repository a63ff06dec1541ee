// kelvara-check on the optional [Music] keys: each reported with its value
// and source, bad values warned about with the default the plug-in uses,
// unknown [Music] keys named, and no warning for a folder without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "folder_check.h"
#include "support/bitmap_builder.h"
#include "support/test_support.h"

namespace kelvara::check {
namespace {

using kelvara::testing::PatternBitmap;
using kelvara::testing::TempFolder;

// Keeps each warning containing "Music", which is how every [Music] warning expected here is
// worded.
std::vector<std::string> MusicWarnings(const FolderCheck& check) {
  std::vector<std::string> found;
  for (const std::string& w : check.warnings)
    if (w.find("Music") != std::string::npos) found.push_back(w);
  return found;
}

TEST(MusicCheck, ReportsEveryMusicKeyAndWarnsAboutBadValues) {
  TempFolder folder;
  // BeatLayer=7 is outside 0 to 2 and Tempo is a [Music] key the checker does not know.
  folder.Write("settings.ini",
               "[Animations]\nanim1=a\nanim2=b\nanim3=c\nanim4=d\n[Music]\nBeatLayer=7\nTempo=3\n");
  for (const char* name : {"a", "b", "c", "d"})
    folder.Write(std::string("animations/") + name + "/" + name + "1.bmp", PatternBitmap(8, 8, 24));
  // a's values are in range and draw no warning; b's LoudnessSpeed 150 is over 100, BeatStep 1.5
  // is not whole and Swing is unknown.
  folder.Write("animations/a/a.ini", "[Music]\nLoudnessSpeed=40\nBeatStep=2\n");
  folder.Write("animations/b/b.ini", "[Music]\nLoudnessSpeed=150\nBeatStep=1.5\nSwing=1\n");

  const FolderCheck check = CheckDataFolder(folder.path());
  EXPECT_TRUE(check.startsUp());
  // The animation's warnings come before settings.ini's, and each bad value names the default 0
  // the plug-in uses instead.
  EXPECT_EQ(MusicWarnings(check),
            (std::vector<std::string>{
                "b: [Music] LoudnessSpeed = \"150\" is not a number from 0 to 100; the plug-in "
                "uses the default 0",
                "b: [Music] BeatStep = \"1.5\" is not a whole number from 0 to 64; the plug-in "
                "uses the default 0",
                "b: b.ini has the unknown key [Music] Swing",
                "settings.ini: [Music] BeatLayer = \"7\" is not a whole number from 0 to 2; the "
                "plug-in uses the default 0",
                "settings.ini has the unknown key [Music] Tempo"}));
  const std::string report = FormatFolderCheck(check);
  // a's lines carry the file's values; b's BeatStep shows the default with the unusable text; a
  // bare "(default)" LoudnessSpeed comes from an animation with no ini.
  for (const char* line : {"    [Music] LoudnessSpeed = 40 percent (file: \"40\")\n",
                           "    [Music] BeatStep = 2 frames (file: \"2\")\n",
                           "    [Music] BeatStep = 0 frames (default; the file's \"1.5\" is not "
                           "usable)\n",
                           "    [Music] LoudnessSpeed = 0 percent (default)\n",
                           "settings from settings.ini:\n    [Music] BeatLayer = 0"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST(MusicCheck, ReportsTheBeatRuleAndWarnsAboutABadOne) {
  // "1" is a valid rule; "2" is above the range 0 to 1 and "0.5" is not whole, and both get the
  // same warning and fall back to 0.
  for (const char* value : {"1", "2", "0.5"}) {
    SCOPED_TRACE(value);
    TempFolder folder;
    // All four entries name animation a, so one frame folder satisfies the whole list.
    folder.Write("settings.ini", std::string("[Animations]\nanim1=a\nanim2=a\nanim3=a\nanim4=a\n"
                                             "[Music]\nBeatRule=") +
                                     value + "\n");
    folder.Write("animations/a/a1.bmp", PatternBitmap(8, 8, 24));
    const FolderCheck check = CheckDataFolder(folder.path());
    const std::string report = FormatFolderCheck(check);
    if (std::string(value) == "1") {
      EXPECT_TRUE(MusicWarnings(check).empty());
      EXPECT_NE(report.find("    [Music] BeatRule = 1 (0 the pulse, 1 bass hits) (file: \"1\")\n"),
                std::string::npos)
          << report;
    } else {
      EXPECT_EQ(
          MusicWarnings(check),
          (std::vector<std::string>{std::string("settings.ini: [Music] BeatRule = \"") + value +
                                    "\" is not a whole number from 0 to 1; the plug-in "
                                    "uses the default 0"}));
      // Only the prefix is matched because the quoted file value differs between the two bad
      // cases.
      EXPECT_NE(report.find("    [Music] BeatRule = 0 (0 the pulse, 1 bass hits) (default; the "
                            "file's \""),
                std::string::npos)
          << report;
    }
  }
}

TEST(MusicCheck, AFolderWithoutMusicKeysGetsNoMusicWarning) {
  TempFolder folder;
  folder.Write("settings.ini", "[Animations]\nanim1=a\nanim2=a\nanim3=a\nanim4=a\n");
  folder.Write("animations/a/a1.bmp", PatternBitmap(8, 8, 24));
  const FolderCheck check = CheckDataFolder(folder.path());
  EXPECT_TRUE(MusicWarnings(check).empty());
  // Without [Music] keys every music setting is still reported, each with its default and its
  // meaning.
  EXPECT_NE(FormatFolderCheck(check).find("[Music] BeatLayer = 0 (0 off, 1 beside the roll, 2 "
                                          "instead of it) (default)"),
            std::string::npos);
  EXPECT_NE(FormatFolderCheck(check).find("[Music] BeatRule = 0 (0 the pulse, 1 bass hits) "
                                          "(default)"),
            std::string::npos);
}

}  // namespace
}  // namespace kelvara::check
