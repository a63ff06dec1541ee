// The data-folder checker and the PPM export on folders built by the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "anim/animation_settings.h"
#include "folder_check.h"
#include "support/bitmap_builder.h"
#include "ppm_export.h"
#include "support/test_support.h"

namespace kelvara::check {
namespace {

using kelvara::testing::BitmapLayout;
using kelvara::testing::BuildBitmap;
using kelvara::testing::PatternBitmap;
using kelvara::testing::TempFolder;

// Matches any warning containing `part`, so a test can name just the telling fragment of a longer
// message.
bool HasWarning(const FolderCheck& check, const std::string& part) {
  return std::any_of(check.warnings.begin(), check.warnings.end(),
                     [&](const std::string& w) { return w.find(part) != std::string::npos; });
}

// The settings vector is indexed by the enum's value; at() throws if the vector is shorter, so
// callers assert its size first.
const SettingValue& Setting(const AnimationCheck& animation, AnimationSetting which) {
  return animation.settings.at(static_cast<size_t>(which));
}

TEST(FolderCheck, ReportsFramesSettingsAndEveryKindOfWarning) {
  TempFolder folder;
  // anim3 is left out, so only anim1 and anim2 load and anim4 is never read; `speed` is a key the
  // [Animations] section does not know.
  folder.Write("settings.ini", "[Animations]\nanim1=fire\nanim2=water\nanim4=sky\nspeed=3\n");
  folder.Write("animations/fire/fire1.bmp", PatternBitmap(8, 8, 24));
  folder.Write("animations/fire/fire2.bmp", PatternBitmap(8, 8, 8));
  folder.Write("animations/fire/fire3.bmp", PatternBitmap(6, 5, 4));
  // fire4.bmp is skipped on purpose: the series stops at fire4, so fire5.bmp is warned about as
  // never loaded and fire has 3 frames.
  folder.Write("animations/fire/fire5.bmp", PatternBitmap(8, 8, 24));
  // Normal comes from the file, Turbo is unknown, PauseChance "abc" is not a number and gives 0,
  // and spaces around "=" still give the text "1.5".
  folder.Write("animations/fire/fire.ini",
               "[FPS]\nNormal=6\nTurbo=1\n[Animate]\nPauseChance=abc\nPauseMinTime = 1.5\n");
  folder.Write("animations/water/water1.bmp", PatternBitmap(16, 16, 1));
  BitmapLayout v5;
  // A 124-byte info header is one the loader rejects with "Unknown DIB file format.", so water
  // ends after water1.bmp.
  v5.headerSize = 124;
  folder.Write("animations/water/water2.bmp", BuildBitmap(v5));

  const FolderCheck check = CheckDataFolder(folder.path());
  // Warnings alone do not stop the plug-in; only errors do.
  EXPECT_TRUE(check.startsUp());
  ASSERT_EQ(check.animations.size(), 2u);

  const AnimationCheck& fire = check.animations[0];
  EXPECT_EQ(fire.name, "fire");
  ASSERT_EQ(fire.frames.size(), 3u);
  EXPECT_EQ(fire.frames[1].bitCount, 8);
  EXPECT_EQ(fire.frames[2].width, 6);
  EXPECT_EQ(fire.frames[2].height, 5);
  EXPECT_EQ(fire.seriesEnd, "fire4.bmp is missing");
  EXPECT_TRUE(fire.iniPresent);
  ASSERT_EQ(fire.settings.size(), static_cast<size_t>(kAnimationSettingCount));
  EXPECT_TRUE(Setting(fire, kFpsNormal).fromFile);
  EXPECT_EQ(Setting(fire, kFpsNormal).value, 6.0f);
  EXPECT_FALSE(Setting(fire, kFpsLow).fromFile);
  // Low is absent from fire.ini, so the default 2 is reported with fromFile false.
  EXPECT_EQ(Setting(fire, kFpsLow).value, 2.0f);
  EXPECT_EQ(Setting(fire, kPauseChance).value, 0.0f);
  EXPECT_EQ(Setting(fire, kPauseMinTime).text, "1.5");

  const AnimationCheck& water = check.animations[1];
  EXPECT_EQ(water.frames.size(), 1u);
  EXPECT_EQ(water.seriesEnd, "water2.bmp does not decode (\"Unknown DIB file format.\")");
  EXPECT_FALSE(water.iniPresent);
  EXPECT_FALSE(Setting(water, kFpsNormal).fromFile);

  for (const char* warning :
       {"only 2 animations", "anim4 is never read", "unknown key [Animations] speed",
        "fire: never loaded, the series ends at fire4.bmp: fire5.bmp",
        "frames of 6 x 5 are not powers of two", "unknown key [FPS] Turbo",
        "PauseChance = \"abc\" is not a number", "water2.bmp does not decode"})
    EXPECT_TRUE(HasWarning(check, warning)) << warning;
  // 8 x 8 frames are powers of two and draw no size warning; with the count of 8 below, no warning
  // goes unlisted.
  EXPECT_FALSE(HasWarning(check, "8 x 8"));
  EXPECT_EQ(check.warnings.size(), 8u);

  // The loader's box for water2.bmp, recorded as the plug-in would show it.
  ASSERT_EQ(check.boxes.size(), 1u);
  // The checker records the loader's box for water2.bmp with the caption and text the plug-in
  // would show.
  EXPECT_EQ(check.boxes[0].text, "Unknown DIB file format.");
  EXPECT_EQ(check.boxes[0].caption, "Error");

  const std::string report = FormatFolderCheck(check);
  for (const char* line :
       {"    fire1.bmp: 8 x 8, 24 bits\n", "[FPS] Normal = 6 frames per second (file: \"6\")",
        "[FPS] Low = 2 frames per second (default)", "water1.bmp: 16 x 16, 1 bits",
        "The plug-in would start with 2 animation(s)."})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST(FolderCheck, FindsWhatStopsThePlugIn) {
  TempFolder empty;
  FolderCheck none = CheckDataFolder(empty.path());
  EXPECT_FALSE(none.startsUp());
  ASSERT_EQ(none.errors.size(), 1u);
  // rfind at position 0 checks that the error only starts with this text.
  EXPECT_EQ(none.errors[0].rfind("Settings file missing or no animations to load.", 0), 0u);

  TempFolder folder;
  folder.Write("settings.ini", "[Animations]\nanim1=a\nanim2=b\nanim3=c\nanim4=d\n");
  for (const char* name : {"a", "c", "d"})
    folder.Write(std::string("animations/") + name + "/" + name + "1.bmp", PatternBitmap(4, 4, 24));
  // With b1.bmp missing, b has no frames, which is an error that stops the plug-in, even though
  // b2.bmp exists.
  folder.Write("animations/b/b2.bmp", PatternBitmap(4, 4, 24));  // no b1.bmp
  const FolderCheck check = CheckDataFolder(folder.path());
  EXPECT_FALSE(check.startsUp());
  ASSERT_EQ(check.errors.size(), 1u);
  EXPECT_EQ(check.errors[0], "No frames found for b animation.");
  EXPECT_TRUE(HasWarning(check, "b: never loaded, the series ends at b1.bmp: b2.bmp"));
  EXPECT_NE(FormatFolderCheck(check).find("would NOT start"), std::string::npos);
}

// The memory report: what the textures need, the budget, and whether the
// plug-in would preload or stream; bad [Memory] values fall back with a
// warning; a frame larger than the budget stops the plug-in, named.
TEST(FolderCheck, ReportsTheMemoryTheSetNeedsAndHowItWouldLoad) {
  TempFolder folder;
  // Four animations of three 256 x 256 frames each: 12 frames.
  for (const char* name : {"a", "b", "c", "d"})
    for (int i = 1; i <= 3; ++i)
      folder.Write(std::string("animations/") + name + "/" + name + std::to_string(i) + ".bmp",
                   PatternBitmap(256, 256, 8));
  const std::string list = "[Animations]\nanim1=a\nanim2=b\nanim3=c\nanim4=d\n";
  folder.Write("settings.ini", list);
  FolderCheck check = CheckDataFolder(folder.path());
  EXPECT_TRUE(check.startsUp());
  // Each frame needs 256*256*4 = 262144 bytes, plus a third for mipmaps: 262144*4/3 = 349525 after
  // integer division; 12 frames make 4194300 bytes, which the report shows as 4 MiB.
  EXPECT_EQ(check.memoryNeeded, 12u * (256 * 256 * 4 * 4 / 3));  // per frame, rounded down
  // The default budget is 384 MiB, that is 384 << 20 bytes, far above the 4 MiB need, so auto mode
  // preloads.
  EXPECT_EQ(check.memoryBudget, 384u << 20);
  EXPECT_FALSE(check.streams);
  EXPECT_TRUE(check.warnings.empty()) << check.warnings[0];
  const std::string preload = FormatFolderCheck(check);
  EXPECT_NE(preload.find("memory:\n"
                         "    [Memory] Budget = 384 MiB (default)\n"
                         "    [Memory] Mode = auto (default)\n"
                         "  textures need 4 MiB for 12 frame(s) (4 bytes a pixel at GL's sides, a "
                         "third more for mipmaps), "
                         "budget 384 MiB\n"
                         "  the plug-in would preload every frame at start\n"),
            std::string::npos)
      << preload;

  // A 2 MiB budget (2097152 bytes) is below the 4194300 needed, so auto streams; "often" is no
  // mode and falls back to auto; Size is an unknown key.
  folder.Write("settings.ini", list + "[Memory]\nBudget=2\nMode=often\nSize=3\n");
  check = CheckDataFolder(folder.path());
  EXPECT_TRUE(check.startsUp());
  EXPECT_TRUE(check.streams);
  EXPECT_EQ(check.memoryBudget, 2u << 20);
  EXPECT_TRUE(HasWarning(check,
                         "settings.ini: [Memory] Mode = \"often\" is none of auto, preload or "
                         "stream; the plug-in uses the default auto"));
  EXPECT_TRUE(HasWarning(check, "settings.ini has the unknown key [Memory] Size"));
  const std::string stream = FormatFolderCheck(check);
  EXPECT_NE(stream.find("    [Memory] Budget = 2 MiB (file: \"2\")\n"), std::string::npos);
  EXPECT_NE(stream.find("    [Memory] Mode = auto (default; the "
                        "file's \"often\" is not usable)\n"),
            std::string::npos);
  EXPECT_NE(stream.find("the plug-in would stream: the first frame of each animation at start, "
                        "the others as they come up, within the budget (the set is larger "
                        "than the budget)"),
            std::string::npos);

  // Forced either way, the report names the mode the file asks for; a bad
  // budget falls back to the default with a warning.
  folder.Write("settings.ini", list + "[Memory]\nBudget=0\nMode=stream\n");
  check = CheckDataFolder(folder.path());
  EXPECT_TRUE(check.streams);
  EXPECT_EQ(check.memoryBudget, 384u << 20);
  EXPECT_TRUE(HasWarning(check,
                         "settings.ini: [Memory] Budget = \"0\" is not a whole number from 1 "
                         "to 3072; the plug-in uses the default 384"));
  EXPECT_NE(FormatFolderCheck(check).find("within the budget ([Memory] Mode=stream)\n"),
            std::string::npos);
  // Budget 1 MiB is below the need, yet Mode=preload still makes the plug-in preload every frame.
  folder.Write("settings.ini", list + "[Memory]\nBudget=1\nMode=preload\n");
  check = CheckDataFolder(folder.path());
  EXPECT_FALSE(check.streams);
  EXPECT_NE(
      FormatFolderCheck(check).find("would preload every frame at start ([Memory] Mode=preload)\n"),
      std::string::npos);

  // A 1024 x 1024 frame needs 1024*1024*4*4/3 = 5592405 bytes, over the 5 MiB budget of 5242880
  // bytes, so start-up fails with an error naming that frame by its relative path.
  folder.Write("animations/d/d2.bmp", PatternBitmap(1024, 1024, 8));
  folder.Write("settings.ini", list + "[Memory]\nBudget=5\n");
  check = CheckDataFolder(folder.path());
  EXPECT_FALSE(check.startsUp());
  ASSERT_EQ(check.errors.size(), 1u);
  EXPECT_EQ(check.errors[0],
            "Frame .\\animations\\d\\d2.bmp (1024 x 1024) needs 6 MiB, more than the memory "
            "budget of 5 MiB.");
}

// Values out of range: the animation settings are used as read, with a
// warning; a table whose bad values fall back (as new settings do) gives the
// default, with a warning naming it.
TEST(FolderCheck, WarnsAboutValuesOutOfRangeAndSaysWhatTheyGive) {
  TempFolder folder;
  folder.Write("settings.ini", "[Animations]\nanim1=a\n");
  folder.Write("animations/a/a1.bmp", PatternBitmap(4, 4, 24));
  // Normal=0 and PauseChance=150 are out of range but, for animation settings, are used as read
  // with a warning.
  folder.Write("animations/a/a.ini", "[FPS]\nNormal=0\n[Animate]\nPauseChance=150\n");
  const FolderCheck check = CheckDataFolder(folder.path());
  ASSERT_EQ(check.animations.size(), 1u);
  EXPECT_EQ(Setting(check.animations[0], kFpsNormal).value, 0.0);
  EXPECT_EQ(Setting(check.animations[0], kPauseChance).value, 150.0);
  EXPECT_TRUE(
      HasWarning(check, "a: [FPS] Normal = \"0\" is outside 0.1 to 1000; the plug-in uses 0"));
  EXPECT_TRUE(HasWarning(check, "[Animate] PauseChance = \"150\" is outside 0 to 100"));

  // Each key gives section, name, default, lowest, highest and unit, as the expected warnings
  // below bear out: Width defaults to 640 within 320 to 4096.
  static constexpr SettingKey kKeys[] = {{"Display", "Width", 640.0f, 320.0f, 4096.0f, "pixels"},
                                         {"Display", "Height", 480.0f, 200.0f, 4096.0f, "pixels"},
                                         {"Display", "Depth", 16.0f, 8.0f, 32.0f, "bits"}};
  // BadValue::kDefault makes an out-of-range or non-numeric value give the key's default instead
  // of the value read.
  static constexpr SettingTable kFallingBack = {"settings.ini", kKeys, 3, BadValue::kDefault};
  const std::string ini =
      folder.Write("display.ini", "[Display]\nWidth=10\nHeight=wide\nDepth=24\n");
  std::vector<std::string> warnings;
  const std::vector<SettingValue> values =
      CheckSettingTable(ini.c_str(), kFallingBack, "settings.ini", &warnings);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].value, 640.0);
  EXPECT_EQ(values[1].value, 480.0);
  // Depth 24 lies within 8 to 32, so it is kept and draws no warning.
  EXPECT_EQ(values[2].value, 24.0);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "settings.ini: [Display] Width = \"10\" is outside 320 to 4096; the "
                          "default 640 applies",
                          "settings.ini: [Display] Height = \"wide\" is not a number; the default "
                          "480 applies"}));
}

TEST(FolderCheck, ScansIniKeysBySection) {
  std::vector<std::pair<std::string, std::string>> found;
  // Comment lines and lines without "=" give no key, keys before any section get the empty
  // section, section names and keys are trimmed, CRLF endings are accepted, and an empty value
  // still counts as a key.
  for (const auto& k :
       ScanIniKeys("; comment\nloose=1\n [ FPS ] \n Low = 2\nno equals\r\n[x]\nk=\n"))
    found.emplace_back(k.section, k.key);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"", "loose"}, {"FPS", "Low"}, {"x", "k"}}));
  // As the plug-in reads them: after a byte-order mark, up to the last "]".
  found.clear();
  // The byte-order mark is skipped, and the section name runs to the last "]", so "[a]b]" names
  // section "a]b".
  for (const auto& k : ScanIniKeys("\xEF\xBB\xBF[FPS]\r\nLow=1\r\n[a]b]\r\nk=\r\n"))
    found.emplace_back(k.section, k.key);
  EXPECT_EQ(found,
            (std::vector<std::pair<std::string, std::string>>{{"FPS", "Low"}, {"a]b", "k"}}));
}

TEST(PpmExport, WritesTopRowFirstAndReportsTheLoadersMessages) {
  TempFolder folder;
  BitmapLayout layout;
  layout.width = 1;
  layout.height = 2;
  // A 1 x 2 image at 24 bits: each row is 3 bytes of blue, green, red padded to 4, bottom row
  // first.
  layout.pixels = {1, 2, 3, 0, 4, 5, 6, 0};  // bottom row, then top row
  const std::string in = folder.Write("in.bmp", BuildBitmap(layout));
  const std::string out = folder.path() + "/out.ppm";
  std::string error;
  ASSERT_TRUE(ExportPpm(in, out, &error)) << error;
  std::ifstream file(out, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  // PPM stores red, green, blue top row first: the top row's 4,5,6 becomes 6,5,4, then the bottom
  // row's 1,2,3 becomes 3,2,1; the 11-byte header plus 6 pixel bytes makes 17.
  EXPECT_EQ(written, std::string("P6\n1 2\n255\n\x06\x05\x04\x03\x02\x01", 17));

  const std::string missing = folder.path() + "/none.bmp";
  EXPECT_FALSE(ExportPpm(missing, out, &error));
  // The error is the loader's own message for a file it cannot open, trailing newline included.
  EXPECT_EQ(error, "Failed to open DIB file " + missing + ".\n");
  const std::string text = folder.Write("text.bmp", "hello, world");
  EXPECT_FALSE(ExportPpm(text, out, &error));
  // A file that opens but is no bitmap gives the same message the loader shows for an unknown
  // header.
  EXPECT_EQ(error, "Unknown DIB file format.");
}

}  // namespace
}  // namespace kelvara::check
