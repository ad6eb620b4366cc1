// One spectrum pass over 1024 samples: the symmetric 4-term Blackman-Harris window, kissfft's
// real FFT, and magnitudes scaled by 2 / (sum of the window) so that a sine of amplitude A
// centred on a bin reads A there. The window is computed once; a pass allocates nothing.
#pragma once

#include <array>

#include "platform/Audio.h"

struct kiss_fftr_state;

namespace lb {

class SpectrumAnalyzer {
public:
  SpectrumAnalyzer();
  ~SpectrumAnalyzer();
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

  /// Magnitudes of bins 0..511 of `samples` (1024, oldest first) into `out` (512).
  void Analyze(const float* samples, float* out);
  const std::array<float, kSpectrumWindowSize>& Window() const { return window; }

private:
  kiss_fftr_state* fft = nullptr;
  std::array<float, kSpectrumWindowSize> window{};
  std::array<float, kSpectrumWindowSize> windowed{};
  // kiss_fft_cpx pairs (real, imaginary) for bins 0..512.
  std::array<float, 2 * (kSpectrumWindowSize / 2 + 1)> bins{};
  float scale = 0.0f;
};

}  // namespace lb
