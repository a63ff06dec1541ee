// The random draws one composed frame makes when no animation timer is due,
// replayed independently from the same seed: the roll for a new main layer,
// the pick and its tint, then the two alphas.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/random.h"

namespace kelvara::testing {

struct ReplayedFrame {
  int roll = 0;
  int pick = -1;  // the new main layer, or -1
  float tint[3] = {};
  float mainAlpha = 0;
  float overlayAlpha = 0;
};

inline ReplayedFrame ReplayComposition(uint32_t seed, uint32_t count) {
  SeedRandomWith(seed);
  ReplayedFrame r;
  r.roll = RandomInt(0, 100);
  if (r.roll == 1) {
    r.pick = RandomInt(0, static_cast<int32_t>(std::min(count, 3u)) - 1);
    r.tint[0] = static_cast<float>(RandomFloat(0.5f, 1.0f));
    r.tint[1] = static_cast<float>(RandomFloat(0.5f, 1.0f));
    r.tint[2] = static_cast<float>(RandomFloat(0.15f, 0.5f));
    RandomFloat(0.4f, 0.7f);  // the tint's alpha, replaced before any draw
  }
  r.mainAlpha = static_cast<float>(RandomFloat(0.8f, 1.0f));
  r.overlayAlpha = static_cast<float>(RandomFloat(0.2f, 0.6f));
  return r;
}

}  // namespace kelvara::testing
