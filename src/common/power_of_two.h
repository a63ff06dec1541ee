// GL 1.1 textures need sides that are powers of two: the checker and
// kelvara-make both ask.
#pragma once

#include <cstdint>

namespace kelvara {

constexpr bool IsPowerOfTwo(int64_t value) {
  return value > 0 && (value & (value - 1)) == 0;
}

}  // namespace kelvara
