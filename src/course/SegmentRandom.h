// The draws that shape a course (which template comes next, where a segment's coins lie) come
// each from a generator of their own, seeded from the game's seed, the course's number and the
// segment's place in it. A shared stream would hand them whatever the walls, the camera shake
// or the reward screen left, and those draw once a frame: the course would change with the
// frame rate.
#pragma once

#include "platform/Random.h"

#include <cstdint>

namespace Marvolt {

/// What a segment's generator is for; each kind has a stream of its own.
enum class SegmentDraw : uint64_t { Template = 1, Coins = 2 };

/// The generator of one kind of draw for segment `segment` (0: the first after the design-time
/// segment) of course `course`, under the game's `seed`.
lb::Random SegmentRandom(uint64_t seed, int course, int segment, SegmentDraw draw);

}  // namespace Marvolt
