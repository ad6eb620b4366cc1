// Spectral flux with a 3-bin maximum over the previous frame (so a vibrato's sidebands are not
// taken for onsets) on log(1 + 1000 |X|), and chroma from 65 Hz to 2.1 kHz.
#include "backends/mixer/OnsetFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lb {

namespace {
constexpr int kFluxBins = 372;  // up to 8 kHz
constexpr int kLowBins = 7;     // up to 150 Hz
constexpr float kCompression = 1000.0f;

/// ln(1 + x) for x >= 0 to about 3e-5, in plain arithmetic the compiler vectorises (the library's
/// log1pf was a tenth of the whole analysis): the exponent from the bits, the mantissa's log2 by a
/// polynomial on [1, 2).
float FastLog1p(float x) {
  const float y = 1.0f + x;
  std::uint32_t bits;
  std::memcpy(&bits, &y, sizeof bits);
  const float exponent = float(int(bits >> 23) - 127);
  bits = (bits & 0x007fffffu) | 0x3f800000u;
  float m;
  std::memcpy(&m, &bits, sizeof m);
  const float log2m = ((((0.04342891f * m - 0.40486717f) * m + 1.59390136f) * m - 3.49249428f) * m + 5.04687604f) * m -
                      2.78681295f;
  return (exponent + log2m) * 0.69314718f;
}
}  // namespace

OnsetFrames::OnsetFrames()
    : magnitudes(kSpectrumBins), logPrev(kSpectrumBins), logNow(kSpectrumBins), pitchClass(kSpectrumBins, -1) {
  const double binHz = double(OnsetData::kRate) / kSpectrumWindowSize;
  for (int k = 3; k < kSpectrumBins && k * binHz < 2100.0; ++k) {
    const double midi = 69.0 + 12.0 * std::log2(k * binHz / 440.0);
    pitchClass[std::size_t(k)] = static_cast<signed char>(int(std::lround(midi)) % 12);
  }
}

void OnsetFrames::Feed(const float* mono, std::size_t frames) {
  pending.insert(pending.end(), mono, mono + frames);
  std::size_t at = 0;
  while (pending.size() - at >= std::size_t(kSpectrumWindowSize)) {
    Frame(pending.data() + at);
    at += OnsetData::kHop;
  }
  pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
}

void OnsetFrames::Frame(const float* samples) {
  spectrum.Analyze(samples, magnitudes.data());
  for (int k = 0; k < kFluxBins + 1; ++k) logNow[std::size_t(k)] = FastLog1p(kCompression * magnitudes[std::size_t(k)]);
  float flux = 0.0f, low = 0.0f;
  if (!first) {
    for (int k = 1; k < kFluxBins; ++k) {
      const float before = std::max(
          {logPrev[std::size_t(k - 1)], logPrev[std::size_t(k)], logPrev[std::size_t(k + 1)]});
      const float rise = std::max(0.0f, logNow[std::size_t(k)] - before);
      flux += rise;
      if (k < kLowBins) low += rise;
    }
  }
  first = false;
  std::array<float, 12> chroma{};
  for (int k = 0; k < kSpectrumBins; ++k) {
    const int pc = pitchClass[std::size_t(k)];
    if (pc >= 0) chroma[std::size_t(pc)] += magnitudes[std::size_t(k)] * magnitudes[std::size_t(k)];
  }
  data.flux.push_back(flux);
  data.lowFlux.push_back(low);
  data.chroma.push_back(chroma);
  std::swap(logPrev, logNow);
}

}  // namespace lb
