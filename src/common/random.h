// Random numbers for every timing, choice and tint of the animations. The
// generator is our own 15-bit one (0..32767), with its state per thread, so
// both builds draw the same sequence from the same seed and tests can pin it.
#pragma once

#include <cstdint>

namespace kelvara {

constexpr int kRandomMax = 32767;

// One draw of the generator, 0..32767.
int RandomDraw();
// Seeds the calling thread's generator.
void SeedRandomWith(uint32_t seed);
// Seeds the calling thread's generator from the millisecond clock.
void SeedRandom();

// a + draw * k * (b - a) in double precision, k = 32769 * 2^-30 (the float
// nearest 1/32767): 32768 evenly spaced values from a up to just below b.
double RandomFloat(float a, float b);

// a + draw mod (b - a + 1): an integer in [a, b], lower values slightly
// favoured when the range does not divide 32768. An empty range (b = a - 1)
// gives a.
int32_t RandomInt(int32_t a, int32_t b);

}  // namespace kelvara
