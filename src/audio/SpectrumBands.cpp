// Band layout and reduction of a spectrum pass. Powers are taken in double and kept as float,
// and the first bin rounds halves to even: that keeps the default bands on exact bin edges
// (8^3 = 512, never 511.99997).
#include "audio/SpectrumBands.h"

#include "platform/Audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {
/// The band edges of the latest layout asked for (two powers a band, 30 passes a second, for
/// the same few bands all game); a thread's own, so a pass still allocates nothing.
constexpr std::size_t kKeptBands = 64;
struct BandLayout {
  std::uint32_t powerBits = 0;
  std::size_t bands = 0;
  std::array<BandRange, kKeptBands> ranges{};
};
const BandRange* LayoutOf(std::size_t bands, float powerFactor) {
  if (bands > kKeptBands) return nullptr;
  thread_local BandLayout layout;
  // memcpy, not std::bit_cast: the browser build's libc++ has none.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &powerFactor, sizeof bits);
  if (layout.bands != bands || layout.powerBits != bits) {
    for (std::size_t i = 0; i < bands; ++i) layout.ranges[i] = BandBins(int(i), powerFactor);
    layout.bands = bands;
    layout.powerBits = bits;
  }
  return layout.ranges.data();
}
}  // namespace

float SampleDownSpectrum(std::span<const float> spectrum, std::span<float> bands, float powerFactor) {
  float maxVol = 0.0f;
  const int bins = int(std::min<std::size_t>(spectrum.size(), std::size_t(lb::kSpectrumBins)));
  const BandRange* layout = LayoutOf(bands.size(), powerFactor);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const BandRange r = layout ? layout[i] : BandBins(int(i), powerFactor);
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
