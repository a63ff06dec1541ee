// Puts the generator where its next draw is a chosen value, so a test can walk
// every one of the 32768 draws instead of sampling them. Works backwards
// through the linear congruential step: the state after the step must carry
// the draw in bits 16..30.
#pragma once

#include <cstdint>

namespace kelvara::testing {

constexpr uint32_t kLcgMultiplier = 214013u;
constexpr uint32_t kLcgIncrement = 2531011u;

constexpr uint32_t InverseModulo2To32(uint32_t odd) {
  uint32_t inverse = odd;  // correct to 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) inverse *= 2u - odd * inverse;
  return inverse;
}

// The seed whose first draw is `draw` (0..32767).
constexpr uint32_t SeedForDraw(int draw) {
  const uint32_t after = static_cast<uint32_t>(draw) << 16;
  return (after - kLcgIncrement) * InverseModulo2To32(kLcgMultiplier);
}

}  // namespace kelvara::testing
