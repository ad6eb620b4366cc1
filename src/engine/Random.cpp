// xoroshiro128** seeded through splitmix64: small, fast and the same on every platform, so a
// seed repeats a run exactly.
#include "platform/Random.h"

namespace lb {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  state_[0] = SplitMix(seed);
  state_[1] = SplitMix(seed);
}

uint32_t Random::Next() {
  const uint64_t s0 = state_[0];
  uint64_t s1 = state_[1];
  const uint64_t result = Rotl(s0 * 5, 7) * 9;
  s1 ^= s0;
  state_[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
  state_[1] = Rotl(s1, 37);
  return uint32_t(result >> 32);
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  const uint64_t span = uint64_t(int64_t(b) - int64_t(a));
  // Multiply-shift keeps the bias below 2^-32 per draw, far under anything a game can see.
  return int(int64_t(a) + int64_t((uint64_t(Next()) * span) >> 32));
}

float Random::Value() { return float(Next() >> 8) * (1.0f / 16777215.0f); }

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

}  // namespace lb
