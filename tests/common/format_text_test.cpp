#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/format_text.h"

namespace kelvara {
namespace {

// A result lives until three more calls: the fifth call reuses the first
// buffer, and the ring advances even when the output is empty.
TEST(FormatText, FormatsIntoARingOfFourBuffers) {
  const char* first = FormatText("No frames found for %s animation.", "fire");
  const char* second = FormatText("%s", "");
  const char* third = FormatText("anim%d", 12);
  const char* fourth = FormatText("four");
  EXPECT_STREQ(first, "No frames found for fire animation.");
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(third, fourth);
  EXPECT_NE(first, fourth);
  const char* fifth = FormatText("five");
  EXPECT_EQ(fifth, first);
  EXPECT_STREQ(first, "five");
  EXPECT_STREQ(second, "");
  EXPECT_STREQ(third, "anim12");
  EXPECT_STREQ(fourth, "four");
}

TEST(FormatText, LongOutputIsCutTo511AndTerminated) {
  // Fill every buffer with a marker first, so a missing terminator would show
  // as trailing garbage rather than pass by luck.
  for (int i = 0; i < kFormatRingSize; ++i) FormatText("%s", std::string(511, 'y').c_str());
  EXPECT_EQ(std::string(FormatText("%s", std::string(600, 'x').c_str())), std::string(511, 'x'));
  // Exactly 511 and 512 characters of output, the edges of the cut.
  EXPECT_EQ(std::strlen(FormatText("%s", std::string(511, 'z').c_str())), 511u);
  EXPECT_EQ(std::strlen(FormatText("%s", std::string(512, 'z').c_str())), 511u);
}

}  // namespace
}  // namespace kelvara
