// Puts the generator where its next draw is a chosen value, so a test can walk
// every one of the 32768 draws instead of sampling them. Works backwards
// through the linear congruential step: the state after the step must carry
// the draw in bits 16..30.
#pragma once

#include <cstdint>

namespace kelvara::testing {

// The state (seed) whose next step gives `state`.
constexpr uint32_t StateBefore(uint32_t state) {
  uint32_t inverse = 214013u;  // of the multiplier mod 2^32: 3 bits, doubled each step
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  return (state - 2531011u) * inverse;
}

// The seed whose first draw is `draw` (0..32767).
constexpr uint32_t SeedForDraw(int draw) {
  return StateBefore(static_cast<uint32_t>(draw) << 16);
}

}  // namespace kelvara::testing
