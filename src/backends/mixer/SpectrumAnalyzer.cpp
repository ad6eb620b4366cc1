// The spectrum pass. Built with -fno-math-errno so the magnitude square roots compile to plain
// instructions, and with restrict-qualified pointers so the window and butterfly loops vectorise.
#include "backends/mixer/SpectrumAnalyzer.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace lb {

namespace {
constexpr int kPoints = SpectrumAnalyzer::kComplexPoints;
constexpr int kStages = std::countr_zero(static_cast<unsigned>(kPoints));
static_assert(std::has_single_bit(static_cast<unsigned>(kPoints)), "the transform is radix 2");

/// One block of a stage: `h` butterflies between a and b, b turned by the twiddles first.
void Butterflies(float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                 const float* __restrict wr, const float* __restrict wi, int h) {
  for (int j = 0; j < h; ++j) {
    const float tr = br[j] * wr[j] - bi[j] * wi[j];
    const float ti = br[j] * wi[j] + bi[j] * wr[j];
    br[j] = ar[j] - tr;
    bi[j] = ai[j] - ti;
    ar[j] += tr;
    ai[j] += ti;
  }
}
/// dst[k] = src[510 - k] for k = 0..510: the points 1..511 in reverse.
void ReversedCopy(const float* __restrict src, float* __restrict dst) {
  for (int k = 0; k < kPoints - 1; ++k) dst[k] = src[kPoints - 2 - k];
}
/// Z = E + i O for the transforms E, O of the even and odd samples; X[k] = E[k] + w^k O[k],
/// of which the magnitude, scaled.
void SplitMagnitudes(const float* __restrict zr, const float* __restrict zi, const float* __restrict mr,
                     const float* __restrict mi, const float* __restrict wr, const float* __restrict wi, float scale,
                     float* __restrict out) {
  for (int k = 0; k < kSpectrumBins; ++k) {
    const float er = 0.5f * (zr[k] + mr[k]), ei = 0.5f * (zi[k] - mi[k]);
    const float orr = 0.5f * (zi[k] + mi[k]), oi = 0.5f * (mr[k] - zr[k]);
    const float xr = er + wr[k] * orr - wi[k] * oi;
    const float xi = ei + wr[k] * oi + wi[k] * orr;
    out[k] = std::sqrt(xr * xr + xi * xi) * scale;
  }
}
}  // namespace

SpectrumAnalyzer::SpectrumAnalyzer() {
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
  for (int n = 0; n < kPoints; ++n) {
    unsigned r = 0;
    for (int b = 0; b < kStages; ++b) r |= ((static_cast<unsigned>(n) >> b) & 1u) << (kStages - 1 - b);
    bitReversed[n] = static_cast<std::uint16_t>(r);
  }
  for (int h = 1; h < kPoints; h *= 2) {
    for (int j = 0; j < h; ++j) {
      stageRe[h - 1 + j] = static_cast<float>(std::cos(std::numbers::pi * j / h));
      stageIm[h - 1 + j] = static_cast<float>(-std::sin(std::numbers::pi * j / h));
    }
  }
  for (int k = 0; k < kPoints; ++k) {
    splitRe[k] = static_cast<float>(std::cos(twoPi * k / kSpectrumWindowSize));
    splitIm[k] = static_cast<float>(-std::sin(twoPi * k / kSpectrumWindowSize));
  }
}

void SpectrumAnalyzer::Analyze(const float* samples, float* out) {
  // Even samples as the real part, odd ones as the imaginary part, in bit-reversed order: each
  // point gathers its windowed pair, and the first two stages (twiddles 1 and -i, no
  // multiplications) run on four points at once while they are still in registers.
  const float* __restrict w = window.data();
  for (int q = 0; q < kPoints; q += 4) {
    const int s0 = 2 * bitReversed[q], s1 = 2 * bitReversed[q + 1];
    const int s2 = 2 * bitReversed[q + 2], s3 = 2 * bitReversed[q + 3];
    const float r0 = samples[s0] * w[s0], i0 = samples[s0 + 1] * w[s0 + 1];
    const float r1 = samples[s1] * w[s1], i1 = samples[s1 + 1] * w[s1 + 1];
    const float r2 = samples[s2] * w[s2], i2 = samples[s2 + 1] * w[s2 + 1];
    const float r3 = samples[s3] * w[s3], i3 = samples[s3 + 1] * w[s3 + 1];
    const float p0r = r0 + r1, p0i = i0 + i1;
    const float p1r = r0 - r1, p1i = i0 - i1;
    const float p2r = r2 + r3, p2i = i2 + i3;
    const float p3r = r2 - r3, p3i = i2 - i3;
    re[q] = p0r + p2r, im[q] = p0i + p2i;
    re[q + 2] = p0r - p2r, im[q + 2] = p0i - p2i;
    re[q + 1] = p1r + p3i, im[q + 1] = p1i - p3r;
    re[q + 3] = p1r - p3i, im[q + 3] = p1i + p3r;
  }
  for (int h = 4; h < kPoints; h *= 2) {
    for (int base = 0; base < kPoints; base += 2 * h)
      Butterflies(&re[base], &im[base], &re[base + h], &im[base + h], &stageRe[h - 1], &stageIm[h - 1], h);
  }
  // Z[(512 - k) mod 512] beside Z[k], so that the split below runs straight through. Past k = 0
  // it is a plain reversed copy, which vectorises (a masked index does not).
  mirrorRe[0] = re[0];
  mirrorIm[0] = im[0];
  ReversedCopy(&re[1], &mirrorRe[1]);
  ReversedCopy(&im[1], &mirrorIm[1]);
  SplitMagnitudes(re.data(), im.data(), mirrorRe.data(), mirrorIm.data(), splitRe.data(), splitIm.data(), scale, out);
}

}  // namespace lb
