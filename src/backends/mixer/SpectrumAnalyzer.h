// One spectrum pass over 1024 samples: the symmetric 4-term Blackman-Harris window, a real FFT
// of our own (a 512-point complex radix-2 transform of the even and odd samples, then split),
// and magnitudes scaled by 2 / (sum of the window) so that a sine of amplitude A centred on a
// bin reads A there. Window, twiddles and the bit-reversal order are computed once; a pass
// allocates nothing and is the same arithmetic on every machine (no FMA, no runtime dispatch).
#pragma once

#include <array>
#include <cstdint>

#include "platform/Audio.h"

namespace lb {

class SpectrumAnalyzer {
public:
  SpectrumAnalyzer();
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

  /// Magnitudes of bins 0..511 of `samples` (1024, oldest first) into `out` (512).
  void Analyze(const float* samples, float* out);
  const std::array<float, kSpectrumWindowSize>& Window() const { return window; }

  static constexpr int kComplexPoints = kSpectrumWindowSize / 2;

private:
  std::array<float, kSpectrumWindowSize> window{};
  std::array<std::uint16_t, kComplexPoints> bitReversed{};
  // Twiddles of every stage in a row: the stage joining halves of h points uses [h - 1, 2h - 1).
  std::array<float, kComplexPoints> stageRe{}, stageIm{};
  // e^(-2 pi i k / 1024) for k = 0..511, to split the complex result into the real one.
  std::array<float, kComplexPoints> splitRe{}, splitIm{};
  std::array<float, kComplexPoints> re{}, im{};
  std::array<float, kComplexPoints> mirrorRe{}, mirrorIm{};
  float scale = 0.0f;
};

}  // namespace lb
