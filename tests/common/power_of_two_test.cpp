// The power-of-two test the checker and kelvara-make share.
#include <gtest/gtest.h>

#include "common/power_of_two.h"

namespace kelvara {
namespace {

TEST(PowerOfTwo, OnlyPositivePowersOfTwo) {
  for (int64_t value : {1, 2, 4, 64, 256, 1 << 30}) EXPECT_TRUE(IsPowerOfTwo(value)) << value;
  for (int64_t value : {0, -1, -2, -256, 3, 6, 100, 255, 257})
    EXPECT_FALSE(IsPowerOfTwo(value)) << value;
}

}  // namespace
}  // namespace kelvara
