// Whole-buffer processors of the asset synthesiser: a stereo reverb, a tempo-synced
// ping-pong delay, kick ducking and the master limiter. They run offline on finished
// buses, which lets the limiter look ahead and guarantee its ceiling.
#pragma once

#include "Dsp.h"

namespace lb::assetgen {

struct ReverbParams {
  double size = 0.8;     ///< Comb feedback scale, 0..1 (room size).
  double damping = 0.4;  ///< High-frequency loss inside the tail, 0..1.
  double preDelay = 0.02;
};

/// Schroeder-Moorer reverb (parallel damped combs, serial all-passes, per channel detuned
/// lengths for width). Returns the wet signal only; `in` is the send bus.
Buffer Reverb(const Buffer& in, const ReverbParams& params);

/// Ping-pong delay: left echoes on the left, the next on the right, each one darker.
/// Returns the wet signal only.
Buffer PingPongDelay(const Buffer& in, double delaySeconds, double feedback, double toneHz);

/// Ducks `bus` under each kick time: gain drops by `depth` within a few milliseconds and
/// recovers over `release` seconds, the "pumping" of sidechain compression.
void Duck(Buffer& bus, const std::vector<double>& kickTimes, float depth, double release);

/// Adds `src` times `gain` into `dst` (which grows to fit).
void Mix(Buffer& dst, const Buffer& src, float gain);

/// Look-ahead peak limiter, stereo linked: no sample leaves above `ceiling`. The gain
/// reaches its target before a peak (look-ahead) and recovers over `release` seconds.
void Limit(Buffer& b, float ceiling, double lookAhead = 0.005, double release = 0.08);

}  // namespace lb::assetgen
