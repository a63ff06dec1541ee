// The checker and the plug-in agree: for each broken data folder, the real
// DLL is started as a host starts it, and the boxes it shows match the
// checker's verdict on the same folder - the loader's boxes in order, then
// the start-up "Error" box with the checker's error, or none when the checker
// says the plug-in starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_check.h"
#include "support/plugin_host.h"
#include "support/test_support.h"

namespace kelvara::testing {
namespace {

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

struct Shown {
  std::string caption;
  std::string text;
  bool operator==(const Shown& other) const {
    return caption == other.caption && text == other.text;
  }
};

std::ostream& operator<<(std::ostream& out, const Shown& box) {
  return out << box.caption << ": " << box.text;
}

// The boxes the checker predicts, after the "Run fullscreen?" question.
std::vector<Shown> Predicted(const check::FolderCheck& verdict) {
  std::vector<Shown> boxes;
  for (const RecordedBox& box : verdict.boxes) boxes.push_back({box.caption, TrimEnd(box.text)});
  for (const std::string& error : verdict.errors) boxes.push_back({"Error", error});
  return boxes;
}

// The boxes the real DLL shows from Init to Quit, the question answered No.
std::vector<Shown> ShownByThePlugin(const std::string& pluginFolder) {
  const std::string pluginPath = pluginFolder + "\\zar_ovededa.dll";
  EXPECT_TRUE(CopyFileA(BuiltPluginPath().c_str(), pluginPath.c_str(), FALSE)) << GetLastError();
  char startDirectory[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof(startDirectory), startDirectory);
  std::vector<Shown> boxes;
  {
    BoxAnswerer answerer;
    LoadedPlugin plugin;
    if (!plugin.Load(pluginPath)) return boxes;
    answerer.QueueAnswer(IDNO);
    plugin.Init();
    plugin.Quit();
    plugin.Unload();
    for (size_t i = 1; i < answerer.boxes().size(); ++i)
      boxes.push_back({answerer.boxes()[i].caption, TrimEnd(answerer.boxes()[i].text)});
  }
  SetCurrentDirectoryA(startDirectory);
  return boxes;
}

TEST(CheckerAgreesWithThePlugIn, OnEveryBrokenFolder) {
  const std::string frame = SolidBitmap(4, 4, 200, 100, 50);
  const std::string fourListed = "[Animations]\r\nanim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=d\r\n";
  struct Case {
    const char* what;
    std::string settings;                                    // empty: no settings.ini
    std::vector<std::pair<std::string, std::string>> files;  // under animations\ .
  } cases[] = {
      {"no settings.ini", "", {{"a\\a1.bmp", frame}}},
      {"anim1 empty", "[Animations]\r\nanim1=\r\nanim2=a\r\n", {{"a\\a1.bmp", frame}}},
      {"anim1 without frame 1",
       fourListed,
       {{"a\\a2.bmp", frame}, {"b\\b1.bmp", frame}, {"c\\c1.bmp", frame}, {"d\\d1.bmp", frame}}},
      {"anim2 without frames",
       fourListed,
       {{"a\\a1.bmp", frame}, {"c\\c1.bmp", frame}, {"d\\d1.bmp", frame}}},
      {"anim2's first frame is no bitmap",
       fourListed,
       {{"a\\a1.bmp", frame},
        {"b\\b1.bmp", "GIF89a, not a bitmap"},
        {"c\\c1.bmp", frame},
        {"d\\d1.bmp", frame}}},
      {"anim3's second frame is empty and anim4's third is cut short: the plug-in starts",
       fourListed,
       {{"a\\a1.bmp", frame},
        {"b\\b1.bmp", frame},
        {"c\\c1.bmp", frame},
        {"c\\c2.bmp", ""},
        {"d\\d1.bmp", frame},
        {"d\\d2.bmp", frame},
        {"d\\d3.bmp", frame.substr(0, 30)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (!c.settings.empty()) folder.Write("Kelvara\\settings.ini", c.settings);
    for (const auto& [path, bytes] : c.files) folder.Write("Kelvara\\animations\\" + path, bytes);
    // The folder must exist for the checker to enter it.
    folder.Write("Kelvara\\ReadMe.txt", "");

    const check::FolderCheck verdict = check::CheckDataFolder(folder.path() + "\\Kelvara");
    const std::vector<Shown> predicted = Predicted(verdict);
    EXPECT_FALSE(predicted.empty() && !verdict.startsUp());
    EXPECT_EQ(ShownByThePlugin(folder.path()), predicted);
  }
}

}  // namespace
}  // namespace kelvara::testing
