// Band layout and reduction of a spectrum pass. Powers are taken in double and kept as float,
// and the first bin rounds halves to even: that keeps the default bands on exact bin edges
// (8^3 = 512, never 511.99997).
#include "audio/SpectrumBands.h"

#include "platform/Audio.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

float BandPowerFactor(int bands) { return float(std::log(double(lb::kSpectrumBins)) / std::log(double(bands))); }

namespace {
float PowerOf(int base, float exponent) { return float(std::pow(double(base), double(exponent))); }
}  // namespace

BandRange BandBins(int band, float powerFactor) {
  BandRange r;
  // nearbyint follows the default rounding mode: to nearest, halves to even.
  r.first = int(std::nearbyint(PowerOf(band, powerFactor)));
  r.end = int(std::min(PowerOf(band + 1, powerFactor), float(lb::kSpectrumBins)));
  r.first = std::clamp(r.first, 0, lb::kSpectrumBins);
  return r;
}

float SampleDownSpectrum(std::span<const float> spectrum, std::span<float> bands, float powerFactor) {
  float maxVol = 0.0f;
  const int bins = int(std::min<std::size_t>(spectrum.size(), std::size_t(lb::kSpectrumBins)));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const BandRange r = BandBins(int(i), powerFactor);
    const int end = std::min(r.end, bins);
    float sum = 0.0f;
    for (int k = r.first; k < end; ++k) sum += spectrum[std::size_t(k)];
    // An empty band (only with very many bands) reads as silence rather than 0 / 0.
    const float value = end > r.first ? sum / float(end - r.first) : 0.0f;
    bands[i] = value;
    if (value > maxVol) maxVol = value;
  }
  return maxVol;
}

}  // namespace Marvolt
