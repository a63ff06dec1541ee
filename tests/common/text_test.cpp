// The text helpers every INI reader shares: names compared without regard to
// ASCII case, white space trimmed, numbered list keys.
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvara {
namespace {

TEST(Text, ComparesIgnoringAsciiCaseOnly) {
  EXPECT_TRUE(SameIgnoringCase("ChangeMinTime", "changemintime"));
  EXPECT_TRUE(SameIgnoringCase("", ""));
  EXPECT_FALSE(SameIgnoringCase("Beat", "BeatStep"));
  EXPECT_FALSE(SameIgnoringCase("BeatStep", "Beat"));
  EXPECT_FALSE(SameIgnoringCase("a[", "A{"));                // '[' and '{' are no case pair
  EXPECT_FALSE(SameIgnoringCase("\xC9t\xE9", "\xE9t\xE9"));  // nor are Latin-1 letters
  EXPECT_TRUE(SameIgnoringCase(std::string("FPS"), std::string("fps")));
  EXPECT_TRUE(SameIgnoringCase("FPSx", 3, "fps", 3));
  EXPECT_FALSE(SameIgnoringCase(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST(Text, TrimsWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimSpace(" \t Low = 2 \r\n"), "Low = 2");
  EXPECT_EQ(TrimSpace("\v\f"), "");
  EXPECT_EQ(TrimSpace(""), "");
  EXPECT_EQ(TrimSpace("x"), "x");
}

TEST(Text, NumberedKeysAreThePrefixAndANumberWithoutLeadingZeros) {
  const struct {
    const char* key;
    int number;
  } cases[] = {
      {"anim1", 1},  {"ANIM12", 12},   {"Anim999999", 999999}, {"anim", 0},
      {"anim0", 0},  {"anim01", 0},    {"anim1x", 0},          {"anim-1", 0},
      {"anim 1", 0}, {"animation", 0}, {"anim1000000", 0},     {"anim99999999999", 0},
      {"xanim1", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberedKey(c.key, "anim"), c.number) << c.key;
}

}  // namespace
}  // namespace kelvara
