// The band layout and reduction: exact bin edges for 8 and 16 bands, means, and silence.
#include "audio/SpectrumBands.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace Marvolt;

namespace {

// Checks how 512 spectrum bins are shared out among bands and reduced to one mean each. Band i
// runs from i to the power p, rounded up, to (i + 1) to the power p, rounded down and excluded.
// BandPowerFactor picks p so that the last edge lands on 512.
struct LayoutCase {
  int bands;
  float powerFactor;
  std::vector<BandRange> first;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.bands << " bands"; }

class BandLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BandLayout, BandsStartAndEndOnTheExpectedBins) {
  const LayoutCase& c = GetParam();
  const float p = BandPowerFactor(c.bands);
  EXPECT_EQ(p, c.powerFactor);
  // Only the listed bands are compared, so the sixteen-band case stops after four.
  for (std::size_t i = 0; i < c.first.size(); ++i) {
    const BandRange r = BandBins(int(i), p);
    EXPECT_EQ(r.first, c.first[i].first) << "band " << i;
    EXPECT_EQ(r.end, c.first[i].end) << "band " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BandLayout,
    ::testing::Values(
        // Eight bands tile every bin exactly once.
        LayoutCase{8, 3.0f, {{0, 1}, {1, 8}, {8, 27}, {27, 64}, {64, 125}, {125, 216}, {216, 343}, {343, 512}}},
        // Sixteen: bins 4 and 11 fall between bands.
        LayoutCase{16, 2.25f, {{0, 1}, {1, 4}, {5, 11}, {12, 22}}}));

TEST(SampleDown, EachBandIsThePlainMeanOfItsBinsAndMaxIsTheLargest) {
  std::vector<float> spectrum(512);
  std::iota(spectrum.begin(), spectrum.end(), 0.0f);  // bin k holds k
  std::vector<float> bands(8);
  const float maxVol = SampleDownSpectrum(spectrum, bands, BandPowerFactor(8));
  // Band 1 holds bins 1 to 7, whose mean is 4; band 7 holds 343 to 511, mean 427.
  const float expected[8] = {0.0f, 4.0f, 17.0f, 45.0f, 94.0f, 170.0f, 279.0f, 427.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(bands[std::size_t(i)], expected[i]) << "band " << i;
  EXPECT_FLOAT_EQ(maxVol, 427.0f);
}

TEST(SampleDown, SilenceGivesZeroBandsAndZeroMax) {
  // The bands start at 9 so that zeros must have been written.
  std::vector<float> spectrum(512, 0.0f), bands(8, 9.0f);
  EXPECT_EQ(SampleDownSpectrum(spectrum, bands, BandPowerFactor(8)), 0.0f);
  for (float b : bands) EXPECT_EQ(b, 0.0f);
}

TEST(SampleDown, AnEmptyBandReadsZeroInsteadOfNotANumber) {
  std::vector<float> spectrum(512, 1.0f), bands(256);
  // Here p is 9 / 8: 6 to that power is about 7.5 and 7 gives about 8.9, so both edges round to 8.
  const float p = BandPowerFactor(256);
  ASSERT_GE(BandBins(6, p).first, BandBins(6, p).end);  // band 6 covers [8, 8)
  SampleDownSpectrum(spectrum, bands, p);
  EXPECT_EQ(bands[6], 0.0f);
  EXPECT_EQ(bands[0], 1.0f);
}

}  // namespace
