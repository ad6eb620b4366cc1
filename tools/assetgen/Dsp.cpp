// Oscillators, envelopes and the filter of the asset synthesiser.
#include "Dsp.h"

#include <algorithm>

namespace lb::assetgen {
// Computes envelope levels and filter coefficients, and measures, scales and fades whole buffers.
// The envelope depends on time alone, so it can be evaluated in any order. Svf::Set must run
// before Process, because with the initial zero coefficients the low and band outputs stay at
// zero; it keeps the filter's memory, so the cutoff can move during a sound.
float Adsr::At(double t, double gate) const {
  auto held = [this](double x) {
    if (x < attack) return x / attack;
    double d = (x - attack) / std::max(decay, 1e-6);
    return sustain + (1.0 - sustain) * std::exp(-4.0 * d);
  };
  if (t < 0) return 0.0f;
  if (t < gate) return float(held(t));
  double x = (t - gate) / std::max(release, 1e-6);
  if (x >= 1.0) return 0.0f;
  // The release starts from the level reached at the gate's end, even mid-attack, so there is no
  // jump. Halfway through, a quarter of that level remains.
  double fromLevel = held(gate);
  return float(fromLevel * (1.0 - x) * (1.0 - x));
}

void Svf::Set(double hz, double q) {
  hz = std::clamp(hz, 10.0, kSampleRate * 0.45);
  double g = std::tan(kPi * hz / kSampleRate);
  k_ = 1.0 / std::max(q, 0.05);
  a1_ = 1.0 / (1.0 + g * (g + k_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

Level Measure(const Buffer& b) {
  Level level;
  double sum = 0;
  size_t count = 0;
  for (const auto* ch : {&b.left, &b.right}) {
    for (float s : *ch) {
      level.peak = std::max(level.peak, std::abs(s));
      sum += double(s) * s;
    }
    count += ch->size();
  }
  level.rms = count ? float(std::sqrt(sum / double(count))) : 0.0f;
  return level;
}

void ApplyGain(Buffer& b, float gain) {
  for (float& s : b.left) s *= gain;
  for (float& s : b.right) s *= gain;
}

void FadeEdges(Buffer& b, double inSeconds, double outSeconds) {
  size_t n = b.Frames();
  size_t fin = std::min(n, ToFrames(inSeconds));
  size_t fout = std::min(n, ToFrames(outSeconds));
  for (auto* ch : {&b.left, &b.right}) {
    // Skips the empty right channel of a mono buffer, which the loops would otherwise index out of
    // range.
    if (ch->size() != n) continue;
    for (size_t i = 0; i < fin; ++i) (*ch)[i] *= float(i) / float(fin);
    // The very last frame lands on exactly zero.
    for (size_t i = 0; i < fout; ++i) (*ch)[n - 1 - i] *= float(i) / float(fout);
  }
}

}  // namespace lb::assetgen
