// The sync pad's figure: the median of the taps' offsets from their clicks, whatever their
// order, with an even count taking the middle two, in whole milliseconds.
#include "ui/AudioCalibration.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AudioCalibration, TheStoredOffsetIsTheMedianOfTheTaps) {
  struct Case {
    std::vector<double> offsets;  // seconds, tap minus click
    int ms;
  };
  const Case cases[] = {
      {{}, 0},
      {{0.042}, 42},
      {{0.05, -0.02, 0.01}, 10},
      {{0.01, 0.03}, 20},
      // One tap far off (a stumble) moves a mean, not the median.
      {{0.04, 0.041, 0.039, 0.04, 0.4, 0.042, 0.038, 0.04}, 40},
      {{-0.03, -0.031, -0.029}, -30},
      {{0.0004, 0.0006}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Marvolt::MedianOffsetMs(c.offsets), c.ms) << ::testing::PrintToString(c.offsets);
}

}  // namespace
