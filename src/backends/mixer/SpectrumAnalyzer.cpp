// The spectrum pass. Built with -fno-math-errno so the magnitude square roots compile to plain
// instructions, and with restrict-qualified pointers so the window loop vectorises.
#include "backends/mixer/SpectrumAnalyzer.h"

#include <kiss_fftr.h>

#include <cassert>
#include <cmath>
#include <numbers>

namespace lb {

namespace {
void ApplyWindow(const float* __restrict in, const float* __restrict w, float* __restrict out) {
  for (int i = 0; i < kSpectrumWindowSize; ++i) out[i] = in[i] * w[i];
}

void Magnitudes(const float* __restrict bins, float scale, float* __restrict out) {
  for (int k = 0; k < kSpectrumBins; ++k) {
    float re = bins[2 * k], im = bins[2 * k + 1];
    out[k] = std::sqrt(re * re + im * im) * scale;
  }
}
}  // namespace

static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float), "kissfft must be built for float");

SpectrumAnalyzer::SpectrumAnalyzer() : fft(kiss_fftr_alloc(kSpectrumWindowSize, 0, nullptr, nullptr)) {
  assert(fft && "kiss_fftr_alloc failed for a 1024-point real FFT");
  constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
  constexpr double twoPi = 2.0 * std::numbers::pi;
  constexpr double last = kSpectrumWindowSize - 1;
  double sum = 0.0;
  for (int n = 0; n < kSpectrumWindowSize; ++n) {
    double w = a0 - a1 * std::cos(twoPi * n / last) + a2 * std::cos(2 * twoPi * n / last) -
               a3 * std::cos(3 * twoPi * n / last);
    window[n] = static_cast<float>(w);
    sum += w;
  }
  scale = static_cast<float>(2.0 / sum);
}

SpectrumAnalyzer::~SpectrumAnalyzer() { kiss_fftr_free(fft); }

void SpectrumAnalyzer::Analyze(const float* samples, float* out) {
  ApplyWindow(samples, window.data(), windowed.data());
  kiss_fftr(fft, windowed.data(), reinterpret_cast<kiss_fft_cpx*>(bins.data()));
  Magnitudes(bins.data(), scale, out);
}

}  // namespace lb
