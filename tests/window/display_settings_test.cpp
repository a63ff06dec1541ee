// The [Display] section: each key's accepted and refused values, a real file
// read through the profile reader and reported by the checker, where the
// picture goes on screens of either shape, and the ReadMe's table.
#include "window/display_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "folder_check.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

// Packs the settings into one comparable string: the three enum members as their integer values,
// then width x height, then vsync as 0 or 1. The defaults give "000 640x480 0", and
// "Start=windowed" turns the first digit to 1.
std::string Describe(const DisplaySettings& s) {
  std::ostringstream out;
  out << int(s.start) << int(s.fullScreen) << int(s.picture) << " " << s.windowWidth << "x"
      << s.windowHeight << " " << s.vsync;
  return out.str();
}

// Each case applies one value to fresh default settings. An accepted value must return true and
// give the expected string. A refused one must return false and leave every field at its default.
// The cases bound the width to 64..8192 and allow only plain decimal digits, so "0800" reads as
// 800 while "+800", "8e2" and "0x320" are refused.
TEST(DisplaySettings, EachKeyTakesItsValuesAndRefusedOnesChangeNothing) {
  const DisplaySettings classic;
  EXPECT_EQ(Describe(classic), "000 640x480 0");  // ask, mode switch, fit
  const struct {
    DisplayKey key;
    const char* text;
    const char* expected;  // null: refused
  } cases[] = {
      {kDisplayStart, "windowed", "100 640x480 0"},
      {kDisplayStart, "FullScreen", "200 640x480 0"},
      {kDisplayStart, "yes", nullptr},
      {kDisplayStart, "full screen", nullptr},
      {kDisplayFullScreen, "Desktop", "010 640x480 0"},
      {kDisplayFullScreen, "borderless", nullptr},
      {kDisplayPicture, "FILL", "001 640x480 0"},
      {kDisplayPicture, "stretch", nullptr},
      {kDisplayWindowWidth, "64", "000 64x480 0"},
      {kDisplayWindowWidth, "8192", "000 8192x480 0"},
      {kDisplayWindowWidth, "63", nullptr},
      {kDisplayWindowWidth, "8193", nullptr},
      {kDisplayWindowWidth, "-640", nullptr},
      {kDisplayWindowWidth, "800px", nullptr},
      {kDisplayWindowWidth, "", nullptr},
      {kDisplayWindowWidth, "99999999999", nullptr},
      {kDisplayWindowWidth, "8e2", nullptr},
      {kDisplayWindowWidth, "+800", nullptr},
      {kDisplayWindowWidth, "800.0", nullptr},
      {kDisplayWindowWidth, "0x320", nullptr},
      {kDisplayWindowWidth, "0800", "000 800x480 0"},
      {kDisplayWindowHeight, "720", "000 640x720 0"},
      {kDisplayVSync, "on", "000 640x480 1"},
      {kDisplayVSync, "Yes", "000 640x480 1"},
      {kDisplayVSync, "1", "000 640x480 1"},
      {kDisplayVSync, "maybe", nullptr},
      {kDisplayVSync, "TRUE", "000 640x480 1"},
      {kDisplayVSync, "False", "000 640x480 0"},
      {kDisplayStart, "ASK", "000 640x480 0"},
      {kDisplayStart, "", nullptr},
  };
  // The trace names the key and text, so a failing case in the loop shows which one it was.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kDisplayKeys[c.key].key) + "=" + c.text);
    DisplaySettings settings;
    EXPECT_EQ(ApplyDisplayValue(c.key, c.text, &settings), c.expected != nullptr);
    // Refused values are compared with the untouched defaults, so a partial write before refusing
    // would show here.
    EXPECT_EQ(Describe(settings), c.expected ? c.expected : Describe(classic));
  }
  // Every documented default reads back as the default; "off" turns it off.
  for (int key = 0; key < kDisplayKeyCount; ++key) {
    // vsync starts true so that applying the default text must actively turn it off. That is also
    // why only the vsync key's result is compared with the defaults: for any other key, vsync
    // stays true.
    DisplaySettings settings;
    settings.vsync = true;
    ASSERT_TRUE(ApplyDisplayValue(DisplayKey(key),
                                  DisplayValueText(DisplayKey(key), classic).c_str(), &settings));
    if (key == kDisplayVSync) {
      EXPECT_EQ(Describe(settings), Describe(classic));
    }
  }
}

// Every field differs from its default. Each key's text is read back into fresh default settings,
// so the round trip only matches if every key is written in a form the reader accepts.
TEST(DisplaySettings, EachValueIsWrittenAsTheFileWouldSayIt) {
  DisplaySettings changed;
  changed.start = StartChoice::kFullScreen;
  changed.fullScreen = FullScreenKind::kDesktop;
  changed.picture = PictureFit::kFill;
  changed.windowWidth = 1024;
  changed.windowHeight = 8192;
  changed.vsync = true;
  std::string texts;
  DisplaySettings readBack;
  for (int key = 0; key < kDisplayKeyCount; ++key) {
    const std::string text = DisplayValueText(DisplayKey(key), changed);
    texts += text + " ";
    EXPECT_TRUE(ApplyDisplayValue(DisplayKey(key), text.c_str(), &readBack)) << text;
  }
  // The texts come in key order: Start, FullScreen, Picture, WindowWidth, WindowHeight, VSync.
  EXPECT_EQ(texts, "fullscreen desktop fill 1024 8192 on ");
  EXPECT_EQ(Describe(readBack), Describe(changed));
}

// Without a [Display] section, the settings are the defaults and the checker reports one
// "(default)" line per key with no Display warning. The second file uses a lower-case section
// name, spaces around key and value and a quoted value, and all of them are still accepted, giving
// "111".
TEST(DisplaySettings, FileIsReadKeyByKeyAndTheCheckerNamesWhatFellBack) {
  testing::TempFolder folder;
  folder.Write("settings.ini", "[Animations]\r\nanim1=a\r\n");
  const check::FolderCheck plain = check::CheckDataFolder(folder.path());
  EXPECT_EQ(Describe(ReadDisplaySettings((folder.path() + "/settings.ini").c_str())),
            "000 640x480 0");
  ASSERT_EQ(plain.display.size(), size_t(kDisplayKeyCount));
  EXPECT_EQ(plain.display[kDisplayStart], "[Display] Start = ask (default)");
  for (const std::string& warning : plain.warnings)
    EXPECT_EQ(warning.find("Display"), std::string::npos) << warning;

  const std::string path = folder.Write(
      "settings.ini",
      "[Animations]\r\nanim1=a\r\n[display]\r\n start = Windowed \r\nfullscreen=desktop\r\n"
      "WindowWidth=-5\r\nWindowHeight=720\r\nVSync=\r\nPicture=\"fill\"\r\nColours=16\r\n");
  // The reading records, per key, whether the file gave a value (fromFile) and whether that value
  // was accepted (usable). A rejected width is fromFile but not usable, and an empty value counts
  // as not from the file.
  DisplayReading reading;
  ReadDisplaySettings(path.c_str(), &reading);
  EXPECT_EQ(Describe(reading.settings), "111 640x720 0");
  EXPECT_TRUE(reading.keys[kDisplayWindowWidth].fromFile);
  EXPECT_FALSE(reading.keys[kDisplayWindowWidth].usable) << "rejected";
  EXPECT_FALSE(reading.keys[kDisplayVSync].fromFile) << "empty is the default";
  const check::FolderCheck display = check::CheckDataFolder(folder.path());
  EXPECT_EQ(display.display[kDisplayStart], "[Display] Start = Windowed (file)");
  const std::string report = check::FormatFolderCheck(display);
  for (const char* part :
       {"  [Display] WindowWidth = 640 (default; the file's \"-5\" is not accepted)\n",
        "settings.ini: [Display] WindowWidth = \"-5\" is not a whole number from 64 to 8192; the "
        "default 640 is used\n",
        "settings.ini has the unknown key [Display] Colours\n"})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\nin\n" << report;

  // A word that is not one of the key's says which words are.
  folder.Write("settings.ini",
               "[Animations]\r\nanim1=a\r\n[Display]\r\nStart=yes\r\nFullScreen=full\r\n"
               "Picture=stretch\r\nVSync=maybe\r\n");
  const check::FolderCheck words = check::CheckDataFolder(folder.path());
  EXPECT_EQ(words.display[kDisplayVSync],
            "[Display] VSync = off (default; the file's \"maybe\" is not accepted)");
  const std::string wordReport = check::FormatFolderCheck(words);
  for (const char* part :
       {"settings.ini: [Display] Start = \"yes\" is not ask, windowed or fullscreen; the default "
        "ask is used\n",
        "settings.ini: [Display] FullScreen = \"full\" is not switch or desktop; the default "
        "switch is used\n",
        "settings.ini: [Display] Picture = \"stretch\" is not fit or fill; the default fit is "
        "used\n",
        "settings.ini: [Display] VSync = \"maybe\" is not on or off; the default off is used\n"})
    EXPECT_NE(wordReport.find(part), std::string::npos) << part << "\nin\n" << wordReport;
}

// Fit keeps a 4:3 picture as large as the screen allows and centres it between bars. On 1024x576
// the height limits it to 768x576, and x is (1024-768)/2 = 128. On 1366x768 the bars are 342 wide
// in all, 171 on each side. A zero-width screen still gives a rectangle, and Fill always takes the
// whole screen.
TEST(DisplaySettings, PictureKeepsItsShapeBetweenBarsOrFillsTheScreen) {
  const struct {
    int width, height;
    PictureFit fit;
    const char* expected;  // x, y, width, height
  } cases[] = {
      {1024, 768, PictureFit::kFit, "0 0 1024 768"},
      {1024, 576, PictureFit::kFit, "128 0 768 576"},
      {2560, 1080, PictureFit::kFit, "560 0 1440 1080"},
      {1280, 1024, PictureFit::kFit, "0 32 1280 960"},
      {1366, 768, PictureFit::kFit, "171 0 1024 768"},
      {0, 1, PictureFit::kFit, "0 0 0 1"},
      {1024, 576, PictureFit::kFill, "0 0 1024 576"},
  };
  for (const auto& c : cases) {
    const PictureRect r = PlacePicture(c.width, c.height, c.fit);
    EXPECT_EQ(std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) +
                  " " + std::to_string(r.height),
              c.expected);
  }
  // Names must match a whole space-separated entry. "WGL_EXT_swap_control_tear" alone does not
  // list "WGL_EXT_swap_control", but the full list does through its last entry. A null list lists
  // nothing.
  const char list[] = "WGL_ARB_pixel_format WGL_EXT_swap_control_tear WGL_EXT_swap_control";
  EXPECT_TRUE(ExtensionListed(list, "WGL_EXT_swap_control"));
  EXPECT_FALSE(ExtensionListed("WGL_EXT_swap_control_tear", "WGL_EXT_swap_control"));
  EXPECT_FALSE(ExtensionListed(nullptr, "WGL_EXT_swap_control"));
}

// The table under "[Display] key" in ReadMe.txt: rows "  Key  default ...".
TEST(DisplaySettings, ReadMeDocumentsEveryKeyWithItsDefault) {
  // The ReadMe is read from the source tree, so this test checks the shipped text rather than a
  // copy.
  std::ifstream in(std::string(KELVARA_SOURCE_DIR) + "/data/ReadMe.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::istringstream lines(text.str());
  std::string line, rows;
  // The table starts on the line after the heading and ends at the first empty line. Lines
  // indented by four spaces continue the previous row and are skipped.
  bool inTable = false;
  while (std::getline(lines, line)) {
    // The carriage return is removed first, so blank lines in a CR LF file count as empty and
    // close the table.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) inTable = false;
    if (inTable && line.rfind("    ", 0) != 0) {
      std::istringstream words(line);
      std::string key, fallback;
      words >> key >> fallback;
      rows += key + "=" + fallback + " ";
    }
    // inTable is set only after the row check, so the heading line itself is never read as a row.
    if (line.find("[Display] key") != std::string::npos) inTable = true;
  }
  std::string expected;
  // The expected rows follow kDisplayKeys order with each key's default text, so the ReadMe must
  // list every key, in that order, with its default.
  for (int key = 0; key < kDisplayKeyCount; ++key)
    expected += std::string(kDisplayKeys[key].key) + "=" +
                DisplayValueText(DisplayKey(key), DisplaySettings{}) + " ";
  EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace kelvara
