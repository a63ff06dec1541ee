#include "common/random.h"

#include "common/platform.h"

namespace kelvara {
namespace {
// The classic C library linear congruential step; bits 16..30 of the state
// are the draw. The state is the calling thread's word, stored XOR 1 so that
// a thread that never drew starts as if seeded with 1.
constexpr uint32_t kStateMask = 1;
constexpr double kScale = 32769.0 / 1073741824.0;  // 32769 * 2^-30
}  // namespace

int RandomDraw() {
  const uint32_t state = (ThreadWord() ^ kStateMask) * 214013u + 2531011u;
  SetThreadWord(state ^ kStateMask);
  return static_cast<int>((state >> 16) & 0x7fffu);
}

void SeedRandomWith(uint32_t seed) {
  SetThreadWord(seed ^ kStateMask);
}

void SeedRandom() {
  SeedRandomWith(ClockMilliseconds());
}

double RandomFloat(float a, float b) {
  double r = static_cast<double>(RandomDraw()) * kScale;
  return r * (static_cast<double>(b) - static_cast<double>(a)) + static_cast<double>(a);
}

int32_t RandomInt(int32_t a, int32_t b) {
  int32_t r = RandomDraw();
  // Range sizes are formed in 64 bits so extreme bounds cannot overflow; the
  // result is the truncating remainder the 32-bit formula gives.
  int64_t divisor = static_cast<int64_t>(b) - static_cast<int64_t>(a) + 1;
  if (divisor == 0) return a;  // empty range: no draw can fall inside it
  int64_t result = static_cast<int64_t>(a) + static_cast<int64_t>(r) % divisor;
  return static_cast<int32_t>(static_cast<uint32_t>(result));
}

}  // namespace kelvara
