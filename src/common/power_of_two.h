// GL 1.1 textures need sides that are powers of two: the checker and
// kelvara-make both ask, and the memory budget and the checker's software
// player need the sides GLU scales other sizes to.
#pragma once

#include <cstdint>

namespace kelvara {

constexpr bool IsPowerOfTwo(int64_t value) {
  return value > 0 && (value & (value - 1)) == 0;
}

// The side GLU scales a texture image to: the power of two whose top two
// bits the side shares, rounding up from three quarters of the next one
// (200 and 300 give 256, 72 gives 64, 96 gives 128, 768 gives 1024).
constexpr int GluPowerOfTwo(int side) {
  if (side <= 0) return 1;
  int power = 1;
  for (unsigned value = static_cast<unsigned>(side);; value >>= 1, power *= 2) {
    if (value == 1) return power;
    if (value == 3) return power * 4;
  }
}

}  // namespace kelvara
