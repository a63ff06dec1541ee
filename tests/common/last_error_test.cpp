#include <gtest/gtest.h>

#include "common/last_error.h"

TEST(LastErrorText, StartsWithTheGenericText) {
  EXPECT_STREQ(kelvara::GetLastErrorText(), "An Error Occurred");
}
