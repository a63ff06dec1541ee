// The pieces of kelvara-make that decide things on their own: the command
// line, natural order, frame sizes, speeds from delays, and the editing of
// settings.ini.
#include <gtest/gtest.h>

#include "animation_ini.h"
#include "frame_source.h"
#include "make_options.h"
#include "settings_list.h"

namespace kelvara::make {
namespace {

bool Parse(std::vector<const char*> args, MakeOptions* options, std::string* error) {
  args.insert(args.begin(), "kelvara-make");
  return ParseMakeOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(MakeOptions, ReadsEveryOptionAnywhereOnTheLine) {
  MakeOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--fps", "7.5", "data", "fire", "a.png", "--slot", "4", "b.png", "--replace",
                     "--size", "128x64"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.folder, "data");
  EXPECT_EQ(options.name, "fire");
  EXPECT_EQ(options.inputs, (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_DOUBLE_EQ(options.fps, 7.5);
  EXPECT_EQ(options.slot, 4);
  EXPECT_TRUE(options.replace);
  EXPECT_EQ(options.width, 128);
  EXPECT_EQ(options.height, 64);
}

TEST(MakeOptions, RefusesWhatCannotWork) {
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"data", "fire"}, "at least one input"},
      {{"data", "fire", "a.gif", "--grid", "4"}, "--grid takes COLSxROWS"},
      {{"data", "fire", "a.png", "b.png", "--grid", "2x2"}, "one input"},
      {{"data", "fire", "a.gif", "--fps", "0"}, "--fps"},
      {{"data", "fire", "a.gif", "--fps", "fast"}, "--fps"},
      {{"data", "fire", "a.gif", "--slot", "0"}, "--slot"},
      {{"data", "fire", "a.gif", "--size", "64"}, "--size"},
      {{"data", "fire", "a.gif", "--size", "64x64", "--keep-size"}, "do not go together"},
      {{"data", "fire", "a.gif", "--slot"}, "needs a value"},
      {{"data", "fire", "a.gif", "--loop"}, "unknown option --loop"},
      {{"data", "fi=re", "a.gif"}, "not allowed"},
      {{"data", "fire.", "a.gif"}, "ends with"},
      {{"data", "", "a.gif"}, "empty"},
  };
  for (const auto& test : cases) {
    MakeOptions options;
    std::string error;
    EXPECT_FALSE(Parse(test.args, &options, &error)) << test.message;
    EXPECT_NE(error.find(test.message), std::string::npos) << error;
  }
  MakeOptions options;
  std::string error;
  EXPECT_TRUE(Parse({"--help"}, &options, &error));
  EXPECT_TRUE(options.help);
  EXPECT_NE(std::string(MakeUsage()).find("composed over black"), std::string::npos);
}

TEST(MakeFrames, NaturalOrderComparesNumbersByValue) {
  std::vector<std::string> names = {"f10.png",  "f2.png",  "f1.png",   "g1.png",
                                    "f02b.png", "f2a.png", "f100.png", "e.png"};
  std::sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"e.png", "f1.png", "f2.png", "f2a.png", "f02b.png",
                                             "f10.png", "f100.png", "g1.png"}));
  EXPECT_FALSE(NaturalLess("a1", "a1"));
  EXPECT_TRUE(NaturalLess("dir/x9", "dir/x10"));
}

TEST(MakeFrames, SidesGoToTheNearestPowerOfTwoUpTo512) {
  const std::pair<int, int> cases[] = {{1, 1},     {2, 2},     {3, 4},     {5, 4},
                                       {6, 8},     {270, 256}, {384, 512}, {383, 256},
                                       {480, 512}, {512, 512}, {900, 512}, {4000, 512}};
  for (const auto& [side, power] : cases) EXPECT_EQ(NearestPowerOfTwo(side), power) << side;
  MakeOptions options;
  int width = 0, height = 0;
  ChooseFrameSize(options, 480, 270, &width, &height);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 256);
  options.keepSize = true;
  ChooseFrameSize(options, 480, 270, &width, &height);
  EXPECT_EQ(width, 480);
  EXPECT_EQ(height, 270);
}

TEST(MakeSpeeds, GifDelaysGiveNormalWithLowAndHighAroundIt) {
  Speeds speeds = SpeedsFromDelays({40, 40, 40, 80});  // mean 50 ms
  EXPECT_DOUBLE_EQ(speeds.normal, 20);
  EXPECT_DOUBLE_EQ(speeds.low, 10);
  EXPECT_DOUBLE_EQ(speeds.high, 40);
  // Delays of 10 ms or less show as 100 ms in browsers, and count so here.
  EXPECT_DOUBLE_EQ(SpeedsFromDelays({0, 10}).normal, 10);
  EXPECT_EQ(FormatSpeed(1000.0 / 70), "14.29");
  EXPECT_EQ(FormatSpeed(12.5), "12.5");
  EXPECT_EQ(FormatSpeed(8), "8");
  // Slow speeds keep three significant digits, so that they never read 0.
  EXPECT_EQ(FormatSpeed(0.5), "0.5");
  EXPECT_EQ(FormatSpeed(1.0 / 7), "0.143");
  EXPECT_EQ(FormatSpeed(1.0 / 300), "0.00333");
  EXPECT_EQ(FormatSpeed(1000.0 / 655350 / 2), "0.000763");  // the longest GIF delay, Low
}

TEST(MakeSettings, TheFirstFreeSlotIsWhereThePlugInsListEnds) {
  // anim3 is missing: the plug-in stops there, so that is where the new
  // animation goes; anim4 stays as it is.
  SettingsEdit edit = ListAnimation("[Animations]\nanim1=a\nanim2=b\nanim4=d\n", "new", 0);
  EXPECT_TRUE(edit.changed);
  EXPECT_EQ(edit.slot, 3);
  EXPECT_EQ(edit.text, "[Animations]\nanim1=a\nanim2=b\nanim4=d\nanim3=new\n");
  // An empty key counts as free and is filled in place, spaces and case of
  // the key kept.
  edit = ListAnimation("[animations]\r\nanim1=a\r\n ANIM2 =\r\n", "new", 0);
  EXPECT_EQ(edit.slot, 2);
  EXPECT_EQ(edit.text, "[animations]\r\nanim1=a\r\n ANIM2 =new\r\n");
}

TEST(MakeSettings, KeepsLineEndingsCommentsAndOtherSections) {
  // A last line without its line ending gets one before the new line.
  SettingsEdit edit = ListAnimation("[Animations]\r\nanim1=a", "b", 0);
  EXPECT_EQ(edit.text, "[Animations]\r\nanim1=a\r\nanim2=b\r\n");
  // Comments after the section's last key stay after the new key.
  edit = ListAnimation("; list\n[Animations]\nanim1=a\n\n; end\n[Next]\nanim2=x\n", "b", 0);
  EXPECT_EQ(edit.text, "; list\n[Animations]\nanim1=a\nanim2=b\n\n; end\n[Next]\nanim2=x\n");
  // No section: one is added at the end with the file's line ending.
  edit = ListAnimation("[Other]\nk=v", "b", 0);
  EXPECT_EQ(edit.text, "[Other]\nk=v\n[Animations]\nanim1=b\n");
  edit = ListAnimation("", "b", 0);
  EXPECT_EQ(edit.text, "[Animations]\r\nanim1=b\r\n");
}

TEST(MakeSettings, FindsTheListWhereThePlugInFindsIt) {
  // A byte-order mark before the section: it is still the plug-in's list.
  SettingsEdit edit = ListAnimation("\xEF\xBB\xBF[Animations]\r\nanim1=a\r\n", "b", 0);
  EXPECT_EQ(edit.text, "\xEF\xBB\xBF[Animations]\r\nanim1=a\r\nanim2=b\r\n");
  // A key without "=" ends the plug-in's list there (it reads as empty), so
  // that line is the free slot and gets the value.
  edit = ListAnimation("[Animations]\nanim1=a\n Anim2 \nanim3=c\n", "b", 0);
  EXPECT_EQ(edit.slot, 2);
  EXPECT_EQ(edit.text, "[Animations]\nanim1=a\n Anim2=b\nanim3=c\n");
  // "[" without "]" names no section: the list is added as a section of its own.
  edit = ListAnimation("[Animations\nanim1=a\n", "b", 0);
  EXPECT_EQ(edit.slot, 1);
  EXPECT_EQ(edit.text, "[Animations\nanim1=a\n[Animations]\nanim1=b\n");
}

TEST(MakeSettings, ListedNamesAndGivenSlots) {
  // Already listed (in any case) before the end of the list: nothing changes.
  SettingsEdit edit = ListAnimation("[Animations]\nanim1=Fire\nanim2=b\n", "fire", 0);
  EXPECT_FALSE(edit.changed);
  EXPECT_EQ(edit.slot, 1);
  EXPECT_NE(edit.note.find("already lists"), std::string::npos);
  // A slot given replaces its value only; a slot past a gap is written and
  // the note says the plug-in will not reach it.
  edit = ListAnimation("[Animations]\nanim1=a\nanim4=d ; old\n", "o", 4);
  EXPECT_EQ(edit.text, "[Animations]\nanim1=a\nanim4=o\n");
  EXPECT_NE(edit.note.find("was d ; old"), std::string::npos) << edit.note;
  EXPECT_NE(edit.note.find("anim2 is missing"), std::string::npos) << edit.note;
  edit = ListAnimation("[Animations]\nanim1=a\nanim2=b\nanim3=c\n", "o", 4);
  EXPECT_EQ(edit.text, "[Animations]\nanim1=a\nanim2=b\nanim3=c\nanim4=o\n");
  EXPECT_EQ(edit.note, "settings.ini: anim4=o");
}

}  // namespace
}  // namespace kelvara::make
