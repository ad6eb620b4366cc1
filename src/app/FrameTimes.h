// The windowed game's frame times, from one frame's start to the next: what a player sees as
// smoothness. Kept as a histogram of 0.05 ms steps (fixed memory however long the run), from
// which the end of a run reports the median, the 99th percentile and the frames that came late.
#pragma once

#include <array>
#include <cstdint>

namespace lb::app {

class FrameTimes {
public:
  /// Times at or past this land in the last step.
  static constexpr double kLimitMs = 500.0;
  static constexpr double kStepMs = 0.05;

  /// One frame that took `ms` milliseconds (negative counts as 0).
  void Add(double ms);
  std::uint64_t Count() const { return count_; }
  /// The frame time below which a share `q` (0..1) of the frames fall, in ms; 0 with no frames.
  double Percentile(double q) const;
  /// Frames that took longer than `ms`.
  std::uint64_t Longer(double ms) const;

private:
  static constexpr std::size_t kSteps = std::size_t(kLimitMs / kStepMs) + 1;
  std::array<std::uint32_t, kSteps> steps_{};
  std::uint64_t count_ = 0;
};

}  // namespace lb::app
