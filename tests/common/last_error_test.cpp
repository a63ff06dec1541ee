#include <gtest/gtest.h>

#include <string>

#include "common/last_error.h"

namespace kelvara {
namespace {

// Runs first in this file: nothing has set a text yet.
TEST(LastErrorText, StartsWithTheGenericText) {
  EXPECT_STREQ(GetLastErrorText(), "An Error Occurred");
}

TEST(LastErrorText, KeepsAtMost127CharactersAndNoRestOfAnEarlierText) {
  // The same buffer every time: callers may hold the pointer.
  const char* stored = GetLastErrorText();
  std::string text(200, 'e');
  text[126] = 'L';
  SetLastErrorText(text.c_str());
  EXPECT_EQ(std::string(stored), text.substr(0, 127));
  // A shorter text NUL-fills the rest of the 127 characters.
  SetLastErrorText("short");
  EXPECT_STREQ(stored, "short");
  for (int i = 5; i < kLastErrorCapacity; ++i) ASSERT_EQ(stored[i], '\0') << i;
  SetLastErrorText(nullptr);
  EXPECT_STREQ(GetLastErrorText(), "");
}

}  // namespace
}  // namespace kelvara
