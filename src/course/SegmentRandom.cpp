// Mixing the seed, the course, the segment and the kind of draw into one generator's seed.
#include "course/SegmentRandom.h"

namespace Marvolt {

namespace {
// splitmix64's finaliser: neighbouring inputs (segment 7 and 8) give unrelated outputs.
uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

lb::Random SegmentRandom(uint64_t seed, int course, int segment, SegmentDraw draw) {
  uint64_t h = Mix(seed + 0x9E3779B97F4A7C15ull);
  h = Mix(h ^ (uint64_t(uint32_t(course)) << 32 | uint32_t(segment)));
  h = Mix(h ^ uint64_t(draw));
  return lb::Random(h);
}

}  // namespace Marvolt
