// The game's one random source, seedable so that runs repeat. Not for cryptography.
#pragma once

#include <cstdint>

namespace lb {

class Random {
public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  /// Restarts the sequence from `seed`.
  void Seed(uint64_t seed);
  /// A whole number in [a, b); `a` when b <= a.
  int Range(int a, int b);
  /// A number in [a, b], both ends included.
  float Range(float a, float b);
  /// A number in [0, 1], both ends included.
  float Value();
  /// The next raw 32 bits.
  uint32_t Next();

private:
  uint64_t state_[2] = {};
};

}  // namespace lb
