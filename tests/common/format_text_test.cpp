#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/format_text.h"

namespace kelvara {
namespace {

TEST(FormatText, FormatsPrintfStyle) {
  EXPECT_STREQ(FormatText("No frames found for %s animation.", "fire"),
               "No frames found for fire animation.");
  EXPECT_STREQ(FormatText("anim%d", 12), "anim12");
}

TEST(FormatText, FifthCallReusesTheFirstBuffer) {
  const char* first = FormatText("one %d", 1);
  const char* second = FormatText("two");
  const char* third = FormatText("three");
  const char* fourth = FormatText("four");
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(third, fourth);
  EXPECT_NE(first, fourth);
  EXPECT_STREQ(first, "one 1");
  const char* fifth = FormatText("five");
  EXPECT_EQ(fifth, first);
  EXPECT_STREQ(first, "five");
  EXPECT_STREQ(second, "two");
  EXPECT_STREQ(third, "three");
  EXPECT_STREQ(fourth, "four");
}

TEST(FormatText, LongOutputIsCutTo511AndTerminated) {
  const std::string longText(600, 'x');
  // Fill the next buffer with a marker first, so a missing terminator would
  // show as trailing garbage rather than pass by luck.
  for (int i = 0; i < kFormatRingSize; ++i) FormatText("%s", std::string(511, 'y').c_str());
  const char* result = FormatText("%s", longText.c_str());
  EXPECT_EQ(std::strlen(result), 511u);
  EXPECT_EQ(std::string(result), std::string(511, 'x'));
  // Exactly 511 and 512 characters of output, the edges of the cut.
  EXPECT_EQ(std::strlen(FormatText("%s", std::string(511, 'z').c_str())), 511u);
  EXPECT_EQ(std::strlen(FormatText("%s", std::string(512, 'z').c_str())), 511u);
}

TEST(FormatText, RingAdvancesEvenForEmptyOutput) {
  const char* first = FormatText("a");
  FormatText("%s", "");
  FormatText("%s", "");
  FormatText("%s", "");
  EXPECT_EQ(FormatText("%s", ""), first);
}

}  // namespace
}  // namespace kelvara
