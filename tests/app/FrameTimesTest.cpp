// The frame-time histogram the windowed game reports: percentiles by rank, late frames strictly
// past the budget, and times beyond its range kept in its last step rather than lost.
#include "app/FrameTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using lb::app::FrameTimes;

struct Case {
  const char* name;
  std::vector<double> ms;
  double median, p99;
  double budget;
  std::uint64_t late;
};

class FrameTimesTest : public ::testing::TestWithParam<Case> {};

TEST_P(FrameTimesTest, ReportsPercentilesAndLateFrames) {
  const Case& c = GetParam();
  FrameTimes t;
  for (double ms : c.ms) t.Add(ms);
  EXPECT_EQ(t.Count(), c.ms.size());
  EXPECT_NEAR(t.Percentile(0.5), c.median, FrameTimes::kStepMs);
  EXPECT_NEAR(t.Percentile(0.99), c.p99, FrameTimes::kStepMs);
  EXPECT_EQ(t.Longer(c.budget), c.late);
}

std::vector<double> Steady(int n, double ms, std::vector<double> extra) {
  std::vector<double> v(std::size_t(n), ms);
  v.insert(v.end(), extra.begin(), extra.end());
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameTimesTest,
    ::testing::Values(Case{"None", {}, 0.0, 0.0, 20.0, 0},
                      // One slow frame in a hundred is the 99th percentile's edge: still the steady time.
                      Case{"OneSlowInAHundred", Steady(99, 16.7, {40.0}), 16.7, 16.7, 20.7, 1},
                      Case{"TwoSlowInAHundred", Steady(98, 16.7, {40.0, 41.0}), 16.7, 40.0, 20.7, 2},
                      // Exactly at the budget is on time; the smallest step past it is late.
                      Case{"AtTheBudget", Steady(10, 20.7, {20.8}), 20.7, 20.8, 20.7, 1},
                      Case{"PastTheRange", Steady(1, 10.0, {9000.0, -3.0}), 10.0, FrameTimes::kLimitMs, 100.0, 1}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
