#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/last_error.h"

// Runs first in this file: nothing has set a text yet.
TEST(LastErrorText, StartsWithTheGenericText) {
  EXPECT_STREQ(kelvara::GetLastErrorText(), "An Error Occurred");
}

TEST(LastErrorText, KeepsTheTextUntilTheNextSet) {
  kelvara::SetLastErrorText("No frames found for fire animation.");
  EXPECT_STREQ(kelvara::GetLastErrorText(), "No frames found for fire animation.");
  // The same buffer every time: callers may hold the pointer.
  EXPECT_EQ(kelvara::GetLastErrorText(), kelvara::GetLastErrorText());
}

TEST(LastErrorText, LongTextIsCutTo127Characters) {
  std::string text(200, 'e');
  text[126] = 'L';
  text[127] = 'X';
  kelvara::SetLastErrorText(text.c_str());
  const char* stored = kelvara::GetLastErrorText();
  EXPECT_EQ(std::strlen(stored), 127u);
  EXPECT_EQ(std::string(stored), text.substr(0, 127));
}

TEST(LastErrorText, ShorterTextReplacesALongerOneCompletely) {
  kelvara::SetLastErrorText(std::string(127, 'a').c_str());
  kelvara::SetLastErrorText("short");
  const char* stored = kelvara::GetLastErrorText();
  EXPECT_STREQ(stored, "short");
  // The rest of the 127 characters is NUL-filled, not left from before.
  for (int i = 5; i < kelvara::kLastErrorCapacity; ++i) ASSERT_EQ(stored[i], '\0') << i;
}

TEST(LastErrorText, NullTextClearsIt) {
  kelvara::SetLastErrorText("something");
  kelvara::SetLastErrorText(nullptr);
  EXPECT_STREQ(kelvara::GetLastErrorText(), "");
}
