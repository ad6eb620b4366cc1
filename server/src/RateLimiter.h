// Requests per second per client address, as a token bucket: a burst of `burst` requests, then
// `rate` a second. A rate of 0 switches the limit off.
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

namespace lbs {

class RateLimiter {
public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double perSecond, double most) : rate(perSecond), burst(most < 1 ? 1 : most) {}
  bool Enabled() const { return rate > 0; }
  /// True when `address` may make one more request at `now` (and takes its token).
  bool Allow(const std::string& address, Clock::time_point now);
  /// Forgets addresses whose buckets are full again, so the table stays small.
  void Prune(Clock::time_point now);

private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  double rate;
  double burst;
  std::unordered_map<std::string, Bucket> buckets;
};

}  // namespace lbs
