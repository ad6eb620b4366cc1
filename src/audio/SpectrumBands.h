// Reduction of one 512-bin magnitude spectrum to a few frequency bands whose widths grow as a
// power of the band index, so the low end (where music has most of its energy) gets fine bands.
// Band i covers bins [round(i^p), trunc(min((i+1)^p, 512))), with p = ln 512 / ln bands.
#pragma once

#include <span>

namespace Marvolt {

/// The exponent of the band layout for `bands` bands (3.0 for 8, 2.25 for 16); bands >= 2.
float BandPowerFactor(int bands);

/// First bin and one past the last bin of band `band`. May be empty (first >= end).
struct BandRange {
  int first = 0;
  int end = 0;
};
BandRange BandBins(int band, float powerFactor);

/// Writes the mean of each band's bins into `bands` (an empty band reads 0) and returns the
/// largest band value (0 at least). Allocates nothing.
float SampleDownSpectrum(std::span<const float> spectrum, std::span<float> bands, float powerFactor);

}  // namespace Marvolt
