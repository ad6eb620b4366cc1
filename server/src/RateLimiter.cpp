// Token buckets per address.
#include "RateLimiter.h"

#include <algorithm>

namespace lbs {

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
  if (!Enabled()) return true;
  auto [it, fresh] = buckets.try_emplace(address, Bucket{burst, now});
  Bucket& b = it->second;
  if (!fresh) {
    double elapsed = std::chrono::duration<double>(now - b.last).count();
    // The cap keeps idle time from piling up: with rate 2 and burst 5, an empty bucket holds 3
    // tokens after 1.5 seconds and 5 after a minute.
    b.tokens = std::min(burst, b.tokens + elapsed * rate);
    b.last = now;
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

// A full bucket equals the one Allow creates for a new address, so dropping it changes no later
// decision.
void RateLimiter::Prune(Clock::time_point now) {
  for (auto it = buckets.begin(); it != buckets.end();) {
    double elapsed = std::chrono::duration<double>(now - it->second.last).count();
    // Careful: erasing while walking; the iterator comes back from erase.
    if (it->second.tokens + elapsed * rate >= burst) it = buckets.erase(it);
    else ++it;
  }
}

}  // namespace lbs
