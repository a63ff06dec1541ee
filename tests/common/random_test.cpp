#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "common/random.h"
#include "common/seed_for_draw.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::SeedForDraw;

constexpr int kDraws = 32768;
constexpr double kScale = 32769.0 / 1073741824.0;

// The first draws after seeding with 1: the sequence of the classic C runtime
// generator. Both builds must produce it.
constexpr std::array<int, 10> kSeedOneDraws = {41,    18467, 6334,  26500, 19169,
                                               15724, 11478, 29358, 26962, 24464};

TEST(RandomGenerator, SeedOneGivesTheSameSequenceInEveryBuild) {
  SeedRandomWith(1);
  for (int expected : kSeedOneDraws) EXPECT_EQ(RandomDraw(), expected);
}

TEST(RandomGenerator, SeedRandomSeedsFromTheMillisecondClock) {
  testing::SteeredClock clock(1);
  SeedRandom();
  EXPECT_EQ(clock.reads(), 1);
  EXPECT_EQ(RandomDraw(), kSeedOneDraws[0]);
  EXPECT_EQ(RandomDraw(), kSeedOneDraws[1]);
}

TEST(RandomGenerator, EachThreadHasItsOwnState) {
  SeedRandomWith(12345);
  RandomDraw();
  std::vector<int> other;
  std::thread worker([&other] {
    for (int i = 0; i < 3; ++i) other.push_back(RandomDraw());
  });
  worker.join();
  // A fresh thread starts as if seeded with 1, untouched by this thread.
  EXPECT_EQ(other, (std::vector<int>{kSeedOneDraws[0], kSeedOneDraws[1], kSeedOneDraws[2]}));
}

TEST(RandomGenerator, SeedForDrawReachesEveryDraw) {
  for (int r = 0; r < kDraws; ++r) {
    SeedRandomWith(SeedForDraw(r));
    ASSERT_EQ(RandomDraw(), r);
  }
}

// Result of a helper for every one of the 32768 draws.
template <typename F>
void ForEveryDraw(F f) {
  for (int r = 0; r < kDraws; ++r) {
    SeedRandomWith(SeedForDraw(r));
    f(r);
  }
}

TEST(RandomInt, FoldsAllDrawsOntoZeroToHundred) {
  std::array<int, 101> counts{};
  ForEveryDraw([&](int) {
    int value = RandomInt(0, 100);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 100);
    ++counts[value];
  });
  for (int v = 0; v <= 43; ++v) EXPECT_EQ(counts[v], 325) << v;
  for (int v = 44; v <= 100; ++v) EXPECT_EQ(counts[v], 324) << v;
}

TEST(RandomInt, FoldsAllDrawsOntoZeroToTwo) {
  std::array<int, 3> counts{};
  ForEveryDraw([&](int) { ++counts[RandomInt(0, 2)]; });
  EXPECT_EQ(counts, (std::array<int, 3>{10923, 10923, 10922}));
}

TEST(RandomInt, SingleValueAndEmptyRanges) {
  ForEveryDraw([](int r) {
    ASSERT_EQ(RandomInt(5, 5), 5) << r;
    // b = a - 1 would divide by zero; it gives a.
    ASSERT_EQ(RandomInt(1000, 999), 1000) << r;
    ASSERT_EQ(RandomInt(0, -1), 0) << r;
  });
}

TEST(RandomInt, BoundsBelowEachOtherGiveTheNegativeDivisorRange) {
  std::vector<int> seen(999, 0);
  ForEveryDraw([&](int) {
    int value = RandomInt(2000, 1000);
    ASSERT_GE(value, 2000);
    ASSERT_LE(value, 2998);
    ++seen[value - 2000];
  });
  for (int v = 0; v < 999; ++v) EXPECT_GT(seen[v], 0) << v + 2000;
}

TEST(RandomInt, WideAndExtremeRangesStayDefined) {
  // A range wider than 32768 values yields only a to a + 32767.
  SeedRandomWith(SeedForDraw(32767));
  EXPECT_EQ(RandomInt(-100000, 100000), -100000 + 32767);
  SeedRandomWith(SeedForDraw(32767));
  EXPECT_EQ(RandomInt(INT32_MIN, INT32_MAX), INT32_MIN + 32767);
  SeedRandomWith(SeedForDraw(7));
  EXPECT_EQ(RandomInt(INT32_MAX, INT32_MAX), INT32_MAX);
}

TEST(RandomFloat, RunsFromAUpToJustBelowB) {
  double lowest = 1e9, highest = -1e9, previous = -1.0;
  ForEveryDraw([&](int r) {
    double value = RandomFloat(0.0f, 100.0f);
    ASSERT_EQ(value, r * kScale * 100.0);
    ASSERT_GT(value, previous);  // evenly spaced, rising with the draw
    previous = value;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  });
  EXPECT_EQ(lowest, 0.0);
  EXPECT_LT(highest, 100.0);
  // Narrowed to single precision the top value would be 100 itself; callers
  // compare the double.
  EXPECT_EQ(static_cast<float>(highest), 100.0f);
}

TEST(RandomFloat, BoundsArriveAsSinglePrecision) {
  double lowest = 2.0, highest = 0.0;
  ForEveryDraw([&](int) {
    double value = RandomFloat(0.8f, 1.0f);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  });
  EXPECT_EQ(lowest, static_cast<double>(0.8f));
  EXPECT_NE(lowest, 0.8);
  EXPECT_LT(highest, 1.0);
  EXPECT_GT(highest, 0.99999);
}

TEST(RandomFloat, ZeroWidthAndReversedRanges) {
  ForEveryDraw([](int r) {
    ASSERT_EQ(RandomFloat(0.0f, 0.0f), 0.0) << r;
    double down = RandomFloat(10.0f, 5.0f);
    ASSERT_LE(down, 10.0);
    ASSERT_GT(down, 5.0);
  });
}

}  // namespace
}  // namespace kelvara
