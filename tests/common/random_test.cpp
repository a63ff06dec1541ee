#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "common/random.h"
#include "support/seed_for_draw.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::SeedForDraw;

constexpr int kDraws = 32768;

// The first draws after seeding with 1: the sequence of the classic C runtime
// generator. Both builds must produce it.
const std::vector<int> kSeedOneDraws = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};

std::vector<int> Draws(size_t count) {
  std::vector<int> draws;
  while (draws.size() < count) draws.push_back(RandomDraw());
  return draws;
}

TEST(RandomGenerator, SeedsFromTheClockAndKeepsItsStatePerThread) {
  SeedRandomWith(1);
  EXPECT_EQ(Draws(8), kSeedOneDraws);
  testing::SteeredClock clock(1);
  SeedRandom();
  EXPECT_EQ(clock.reads(), 1);
  EXPECT_EQ(Draws(2), std::vector<int>(kSeedOneDraws.begin(), kSeedOneDraws.begin() + 2));
  // A fresh thread starts as if seeded with 1, untouched by this thread.
  SeedRandomWith(12345);
  std::vector<int> other;
  std::thread([&other] { other = Draws(3); }).join();
  EXPECT_EQ(other, std::vector<int>(kSeedOneDraws.begin(), kSeedOneDraws.begin() + 3));
  // The helper the other tests use to walk every draw reaches each one.
  for (int r = 0; r < kDraws; ++r) {
    SeedRandomWith(SeedForDraw(r));
    ASSERT_EQ(RandomDraw(), r);
  }
}

// Calls f(r) with the generator's next draw at r, for every one of the 32768.
template <typename F>
void ForEveryDraw(F f) {
  for (int r = 0; r < kDraws; ++r) {
    SeedRandomWith(SeedForDraw(r));
    f(r);
  }
}

TEST(RandomInt, FoldsAllDrawsOntoTheRangeLowerValuesFirst) {
  std::array<int, 101> hundred{};
  std::array<int, 3> three{};
  std::vector<int> reversed(999, 0);
  ForEveryDraw([&](int r) {
    const int value = RandomInt(0, 100);
    ASSERT_TRUE(value >= 0 && value <= 100) << value;
    ++hundred[value];
    SeedRandomWith(SeedForDraw(r));
    ++three[RandomInt(0, 2)];
    // Bounds below each other: the divisor is negative, the values run from
    // a to 2a - b - 2.
    SeedRandomWith(SeedForDraw(r));
    const int folded = RandomInt(2000, 1000);
    ASSERT_TRUE(folded >= 2000 && folded <= 2998) << folded;
    ++reversed[folded - 2000];
  });
  for (int v = 0; v <= 100; ++v) EXPECT_EQ(hundred[v], v <= 43 ? 325 : 324) << v;
  EXPECT_EQ(three, (std::array<int, 3>{10923, 10923, 10922}));
  EXPECT_EQ(std::count(reversed.begin(), reversed.end(), 0), 0);
}

TEST(RandomInt, SingleValueEmptyWideAndExtremeRanges) {
  ForEveryDraw([](int r) {
    ASSERT_EQ(RandomInt(5, 5), 5) << r;
    // b = a - 1 would divide by zero; it gives a.
    ASSERT_EQ(RandomInt(1000, 999), 1000) << r;
    ASSERT_EQ(RandomInt(0, -1), 0) << r;
    ASSERT_EQ(RandomInt(INT32_MAX, INT32_MAX), INT32_MAX) << r;
  });
  // A range wider than 32768 values yields only a to a + 32767.
  SeedRandomWith(SeedForDraw(32767));
  EXPECT_EQ(RandomInt(-100000, 100000), -100000 + 32767);
  SeedRandomWith(SeedForDraw(32767));
  EXPECT_EQ(RandomInt(INT32_MIN, INT32_MAX), INT32_MIN + 32767);
}

TEST(RandomFloat, RunsEvenlyFromAUpToJustBelowBInDoublePrecision) {
  constexpr double kScale = 32769.0 / 1073741824.0;
  double previous = -1.0;
  double lowest = 2.0, highest = 0.0;
  ForEveryDraw([&](int r) {
    const double value = RandomFloat(0.0f, 100.0f);
    ASSERT_EQ(value, r * kScale * 100.0);
    ASSERT_GT(value, previous);
    previous = value;
    SeedRandomWith(SeedForDraw(r));
    const double narrow = RandomFloat(0.8f, 1.0f);
    lowest = std::min(lowest, narrow);
    highest = std::max(highest, narrow);
    SeedRandomWith(SeedForDraw(r));
    ASSERT_EQ(RandomFloat(0.0f, 0.0f), 0.0) << r;
    SeedRandomWith(SeedForDraw(r));
    const double down = RandomFloat(10.0f, 5.0f);
    ASSERT_TRUE(down <= 10.0 && down > 5.0) << down;
  });
  // The top of (0, 100) lies below 100 as a double; narrowed to single
  // precision it would be 100 itself, so callers compare the double.
  EXPECT_LT(previous, 100.0);
  EXPECT_EQ(static_cast<float>(previous), 100.0f);
  // Bounds arrive as single precision: the bottom is the float nearest 0.8.
  EXPECT_EQ(lowest, static_cast<double>(0.8f));
  EXPECT_NE(lowest, 0.8);
  EXPECT_LT(highest, 1.0);
  EXPECT_GT(highest, 0.99999);
}

}  // namespace
}  // namespace kelvara
