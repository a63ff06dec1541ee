// The [Display] section: every key's accepted and refused values, reading a
// real file through the profile reader, where the picture goes on screens
// of either shape, the checker's report and the ReadMe's table.
#include "window/display_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "folder_check.h"
#include "support/test_support.h"
#include "window/display_settings_report.h"

namespace kelvara {
namespace {

using testing::TempFolder;

// Compares start, fullScreen, picture, window size and vsync, so tests can see whether a call
// changed any of them.
bool SameSettings(const DisplaySettings& a, const DisplaySettings& b) {
  return a.start == b.start && a.fullScreen == b.fullScreen && a.picture == b.picture &&
         a.windowWidth == b.windowWidth && a.windowHeight == b.windowHeight && a.vsync == b.vsync;
}

TEST(DisplaySettings, DefaultsAreTheClassicStartUp) {
  const DisplaySettings defaults;
  EXPECT_EQ(defaults.start, StartChoice::kAsk);
  EXPECT_EQ(defaults.fullScreen, FullScreenKind::kModeSwitch);
  EXPECT_EQ(defaults.windowWidth, 640);
  EXPECT_EQ(defaults.windowHeight, 480);
  EXPECT_FALSE(defaults.vsync);
  // Each key's documented default reads back as the default itself.
  for (int key = 0; key < kDisplayKeyCount; ++key) {
    SCOPED_TRACE(kDisplayKeys[key].key);
    DisplaySettings settings;
    // Each key's fallback text is applied to fresh default settings, and must leave them
    // unchanged. An ASSERT failure here ends the whole test, not just this key.
    ASSERT_TRUE(
        ApplyDisplayValue(static_cast<DisplayKey>(key), kDisplayKeys[key].fallback, &settings));
    EXPECT_TRUE(SameSettings(settings, defaults));
  }
}

TEST(DisplaySettings, EachKeyTakesItsWordsAndRefusesEverythingElse) {
  struct Case {
    DisplayKey key;
    const char* text;
    bool accepted;
  };
  // Width bounds are inclusive: 64 and 8192 pass, 63 and 8193 fail. Words match in any case, but
  // only whole tokens: "full screen", "800px", "8e2" and a number too large for an int are
  // refused.
  const Case cases[] = {
      {kDisplayStart, "windowed", true},
      {kDisplayStart, "FullScreen", true},
      {kDisplayStart, "ask", true},
      {kDisplayStart, "yes", false},
      {kDisplayStart, "full screen", false},
      {kDisplayStart, "", false},
      {kDisplayFullScreen, "desktop", true},
      {kDisplayFullScreen, "SWITCH", true},
      {kDisplayFullScreen, "borderless", false},
      {kDisplayPicture, "fill", true},
      {kDisplayPicture, "Fit", true},
      {kDisplayPicture, "stretch", false},
      {kDisplayWindowWidth, "800", true},
      {kDisplayWindowWidth, "64", true},
      {kDisplayWindowWidth, "8192", true},
      {kDisplayWindowWidth, "63", false},
      {kDisplayWindowWidth, "8193", false},
      {kDisplayWindowWidth, "-640", false},
      {kDisplayWindowWidth, "800px", false},
      {kDisplayWindowWidth, "8e2", false},
      {kDisplayWindowWidth, "99999999999999999999", false},
      {kDisplayWindowHeight, "600", true},
      {kDisplayWindowHeight, "0", false},
      {kDisplayVSync, "on", true},
      {kDisplayVSync, "Yes", true},
      {kDisplayVSync, "1", true},
      {kDisplayVSync, "true", true},
      {kDisplayVSync, "off", true},
      {kDisplayVSync, "maybe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kDisplayKeys[c.key].key) + " = \"" + c.text + "\"");
    DisplaySettings settings;
    // The default vsync is off, so without this an accepted "off" would look like no change.
    settings.vsync = true;  // so that an accepted "off" shows
    const DisplaySettings before = settings;
    // Accepted values are only counted here; their effect is checked by the run below.
    EXPECT_EQ(ApplyDisplayValue(c.key, c.text, &settings), c.accepted);
    if (!c.accepted) {
      // A refused value must leave every compared field as it was, vsync included.
      EXPECT_TRUE(SameSettings(settings, before)) << "a refused value changed it";
    }
  }

  // Applies one value per key to the same settings, then checks that each one took effect. "0" and
  // a later "windowed" then show that a second value replaces the first.
  DisplaySettings settings;
  ApplyDisplayValue(kDisplayStart, "FULLSCREEN", &settings);
  ApplyDisplayValue(kDisplayFullScreen, "desktop", &settings);
  ApplyDisplayValue(kDisplayPicture, "fill", &settings);
  ApplyDisplayValue(kDisplayWindowWidth, "1024", &settings);
  ApplyDisplayValue(kDisplayWindowHeight, "576", &settings);
  ApplyDisplayValue(kDisplayVSync, "yes", &settings);
  EXPECT_EQ(settings.start, StartChoice::kFullScreen);
  EXPECT_EQ(settings.fullScreen, FullScreenKind::kDesktop);
  EXPECT_EQ(settings.picture, PictureFit::kFill);
  EXPECT_EQ(settings.windowWidth, 1024);
  EXPECT_EQ(settings.windowHeight, 576);
  EXPECT_TRUE(settings.vsync);
  ApplyDisplayValue(kDisplayVSync, "0", &settings);
  EXPECT_FALSE(settings.vsync);
  ApplyDisplayValue(kDisplayStart, "windowed", &settings);
  EXPECT_EQ(settings.start, StartChoice::kWindowed);
}

TEST(DisplaySettings, ReadsTheFileKeyByKeyAndKeepsDefaultsForTheRest) {
  TempFolder folder;
  // No section: all defaults, every key absent, as with no file at all.
  for (const char* text : {"[Animations]\nanim1=a\n", ""}) {
    // The empty text stands for no file at all: it picks a path in the folder that is never
    // written.
    const std::string path =
        *text ? folder.Write("plain.ini", text) : folder.path() + "/missing.ini";
    DisplayReading reading;
    ReadDisplaySettings(path.c_str(), &reading);
    EXPECT_TRUE(SameSettings(reading.settings, DisplaySettings{}));
    for (int key = 0; key < kDisplayKeyCount; ++key)
      EXPECT_EQ(reading.state[key], DisplayKeyState::kAbsent) << kDisplayKeys[key].key;
  }

  // Exercises the reader's tolerance. CRLF line ends, a lower-case section name, spaces around key
  // and value, and a quoted value are all accepted. A refused width, an empty VSync and an unknown
  // key are read as well.
  const std::string path = folder.Write(
      "settings.ini",
      "[Animations]\r\nanim1=a\r\n[display]\r\n start = Windowed \r\nfullscreen=desktop\r\n"
      "WindowWidth=-5\r\nWindowHeight=720\r\nVSync=\r\nPicture=\"fill\"\r\nColours=16\r\n");
  DisplayReading reading;
  ReadDisplaySettings(path.c_str(), &reading);
  EXPECT_EQ(reading.settings.start, StartChoice::kWindowed);
  EXPECT_EQ(reading.settings.fullScreen, FullScreenKind::kDesktop);
  EXPECT_EQ(reading.settings.picture, PictureFit::kFill);
  EXPECT_EQ(reading.settings.windowWidth, 640) << "a refused width keeps the default";
  EXPECT_EQ(reading.settings.windowHeight, 720);
  EXPECT_FALSE(reading.settings.vsync);
  EXPECT_EQ(reading.state[kDisplayStart], DisplayKeyState::kAccepted);
  // The recorded text is the trimmed value as the file spells it, not the lower-cased word.
  EXPECT_STREQ(reading.text[kDisplayStart], "Windowed");
  EXPECT_EQ(reading.state[kDisplayWindowWidth], DisplayKeyState::kRejected);
  EXPECT_STREQ(reading.text[kDisplayWindowWidth], "-5");
  // An empty value counts as absent, not refused, so it draws no warning.
  EXPECT_EQ(reading.state[kDisplayVSync], DisplayKeyState::kAbsent) << "empty means default";
  // The single-argument overload must give the same settings as the full reading.
  EXPECT_TRUE(SameSettings(ReadDisplaySettings(path.c_str()), reading.settings));

  // The checker's report: a line per key, a warning per refused value and
  // per unknown key.
  const DisplayReport report = ReportDisplaySettings(
      reading,
      {"start", "fullscreen", "WindowWidth", "WindowHeight", "VSync", "Picture", "Colours"});
  // Report lines are indexed by key, one per key. The second argument gives the key names as the
  // file wrote them, so "Colours" can be reported as unknown.
  ASSERT_EQ(report.lines.size(), static_cast<size_t>(kDisplayKeyCount));
  EXPECT_EQ(report.lines[kDisplayStart], "[Display] Start = Windowed (file)");
  EXPECT_EQ(report.lines[kDisplayVSync], "[Display] VSync = off (default)");
  EXPECT_EQ(report.lines[kDisplayWindowWidth],
            "[Display] WindowWidth = 640 (default; the file's \"-5\" is not accepted)");
  // The warning for the refused value comes before the one for the unknown key. Both name the file
  // by its base name only.
  ASSERT_EQ(report.warnings.size(), 2u);
  EXPECT_EQ(report.warnings[0],
            "settings.ini: [Display] WindowWidth = \"-5\" is not a whole number from 64 to 8192; "
            "the default 640 is used");
  EXPECT_EQ(report.warnings[1], "settings.ini has the unknown key [Display] Colours");
}

TEST(DisplaySettings, PictureKeepsItsShapeBetweenBarsOrFillsTheScreen) {
  struct Case {
    int width, height;
    PictureFit fit;
    PictureRect expected;
  };
  // Fit keeps a 4:3 picture, centred. At 1024 x 576 the height of 576 gives a width of 768, so x =
  // (1024 - 768) / 2 = 128. At 1280 x 1024 the width gives a height of 960, so y = 32. A
  // zero-width screen gives an empty rectangle.
  const Case cases[] = {
      {1024, 768, PictureFit::kFit, {0, 0, 1024, 768}},
      {1024, 576, PictureFit::kFit, {128, 0, 768, 576}},  // 16:9: bars left and right
      {1920, 1080, PictureFit::kFit, {240, 0, 1440, 1080}},
      {2560, 1080, PictureFit::kFit, {560, 0, 1440, 1080}},
      {1280, 1024, PictureFit::kFit, {0, 32, 1280, 960}},  // 5:4: bars above and below
      {1366, 768, PictureFit::kFit, {171, 0, 1024, 768}},
      {1, 1, PictureFit::kFit, {0, 0, 1, 1}},
      {1024, 576, PictureFit::kFill, {0, 0, 1024, 576}},
      {0, 1, PictureFit::kFit, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const PictureRect r = PlacePicture(c.width, c.height, c.fit);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
    // Whatever the case, the rectangle must not pass the screen's right or bottom edge.
    EXPECT_LE(r.x + r.width, c.width);
    EXPECT_LE(r.y + r.height, c.height);
  }
}

TEST(DisplaySettings, ExtensionsAreWholeWordsOfTheList) {
  // The longer "_tear" name comes before the exact one, so a search must skip a match that is only
  // a prefix of a word.
  const char list[] = "WGL_ARB_pixel_format WGL_EXT_swap_control_tear WGL_EXT_swap_control";
  EXPECT_TRUE(ExtensionListed(list, "WGL_EXT_swap_control"));
  EXPECT_TRUE(ExtensionListed(list, "WGL_ARB_pixel_format"));
  // A name inside a longer word does not count, whether the extra text is after it or before it. A
  // null or empty list finds nothing.
  EXPECT_FALSE(ExtensionListed("WGL_EXT_swap_control_tear", "WGL_EXT_swap_control"));
  EXPECT_FALSE(ExtensionListed("XWGL_EXT_swap_control", "WGL_EXT_swap_control"));
  EXPECT_FALSE(ExtensionListed(nullptr, "WGL_EXT_swap_control"));
  EXPECT_FALSE(ExtensionListed("", "WGL_EXT_swap_control"));
  // Key lookup ignores case but wants the whole name; an unknown name gives -1.
  EXPECT_EQ(FindDisplayKey("vsync"), kDisplayVSync);
  EXPECT_EQ(FindDisplayKey("Vsyncs"), -1);
}

TEST(DisplaySettings, CheckerReportsTheSectionAndWarnsOnlyWhenItHasSomethingToSay) {
  TempFolder folder;
  folder.Write("settings.ini", "[Animations]\nanim1=a\n");
  // A settings file without a [Display] section still yields one display line per key. No warning
  // may mention Display.
  check::FolderCheck plain = check::CheckDataFolder(folder.path());
  ASSERT_EQ(plain.display.size(), static_cast<size_t>(kDisplayKeyCount));
  EXPECT_EQ(plain.display[kDisplayStart], "[Display] Start = ask (default)");
  for (const std::string& warning : plain.warnings)
    EXPECT_EQ(warning.find("Display"), std::string::npos) << warning;
  // The formatted report indents each display line by two spaces and ends it with a newline.
  EXPECT_NE(check::FormatFolderCheck(plain).find("  [Display] WindowHeight = 480 (default)\n"),
            std::string::npos);

  // Rewrites the same file, now with a refused Start, an accepted width and an unknown key.
  folder.Write("settings.ini",
               "[Animations]\nanim1=a\n[Display]\nStart=sometimes\nWindowWidth=1280\nSize=big\n");
  check::FolderCheck display = check::CheckDataFolder(folder.path());
  EXPECT_EQ(display.display[kDisplayWindowWidth], "[Display] WindowWidth = 1280 (file)");
  const std::string report = check::FormatFolderCheck(display);
  // The refusal message lists the three accepted words and the default used instead.
  EXPECT_NE(report.find("[Display] Start = \"sometimes\" is not ask, windowed or fullscreen; the "
                        "default ask is used"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("settings.ini has the unknown key [Display] Size"), std::string::npos);
}

// The table of ReadMe.txt under "[Display] key": each row "  Key  default".
TEST(DisplaySettings, ReadMeDocumentsEveryKeyWithItsDefault) {
  // Binary mode keeps any CR, which the loop strips, so the test does not depend on the ReadMe's
  // line ends. A missing file leaves no rows, and the count check below fails.
  std::ifstream in(std::string(KELVARA_SOURCE_DIR) + "/data/ReadMe.txt", std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  std::istringstream lines(whole.str());
  std::string line;
  bool inTable = false;
  std::vector<std::string> rows;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The heading line opens the table without being a row; the first empty line closes it.
    if (line.find("[Display] key") != std::string::npos) {
      inTable = true;
    } else if (line.empty()) {
      inTable = false;
    } else if (inTable && line.rfind("    ", 0) != 0) {
      std::istringstream words(line);
      std::string key, fallback;
      words >> key >> fallback;
      rows.push_back(key + "=" + fallback);
    }
  }
  // The table must have exactly one row per key, and each key must be listed with its own fallback
  // text.
  ASSERT_EQ(rows.size(), static_cast<size_t>(kDisplayKeyCount));
  for (const DisplayKeyInfo& info : kDisplayKeys) {
    const std::string row = std::string(info.key) + "=" + info.fallback;
    EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row << " not documented";
  }
}

}  // namespace
}  // namespace kelvara
