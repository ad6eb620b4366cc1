// Percentiles of the frame-time histogram; see FrameTimes.h.
#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace lb::app {

void FrameTimes::Add(double ms) {
  const double step = std::floor(std::max(ms, 0.0) / kStepMs);
  ++steps_[std::size_t(std::min(step, double(kSteps - 1)))];
  ++count_;
}

double FrameTimes::Percentile(double q) const {
  if (count_ == 0) return 0.0;
  // The frame of rank ceil(q * n) (at least the first), reported at the middle of its step.
  const auto rank = std::max<std::uint64_t>(1, std::uint64_t(std::ceil(std::clamp(q, 0.0, 1.0) * double(count_))));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < kSteps; ++i) {
    seen += steps_[i];
    if (seen >= rank) return (double(i) + 0.5) * kStepMs;
  }
  return kLimitMs;
}

std::uint64_t FrameTimes::Longer(double ms) const {
  // Steps wholly above `ms`: a frame in the step that holds `ms` itself is not counted late.
  std::uint64_t late = 0;
  for (std::size_t i = std::size_t(std::max(0.0, std::floor(ms / kStepMs)) + 1); i < kSteps; ++i) late += steps_[i];
  return late;
}

}  // namespace lb::app
