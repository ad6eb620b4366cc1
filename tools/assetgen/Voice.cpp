// One note of a patch: unison oscillators into a stereo state-variable low-pass.
#include "Voice.h"

#include <algorithm>

namespace lb::assetgen {
namespace {

// PlayNote adds one note on top of whatever the bus already holds, so overlapping notes simply
// sum. MakeUnison fixes the tuning and panning of the oscillator pairs once per note, while
// PitchAt and CutoffAt depend only on the time since note-on and are sampled per block.
// Oscillators and filters carry state from one sample to the next, so a note has to be rendered in
// order from its start.
struct UnisonCopy {
  Oscillator a, b;
  double ratio;
  float gainL, gainR;
};

std::vector<UnisonCopy> MakeUnison(const Patch& p, float pan, uint64_t seed) {
  Noise noise(seed);
  std::vector<UnisonCopy> copies;
  const int n = std::max(1, p.unison);
  // Copies with unrelated phases add up in power, not amplitude, so four copies get a gain of 0.5
  // each.
  const float norm = 1.0f / std::sqrt(float(n));
  for (int k = 0; k < n; ++k) {
    // Runs from -1 to 1: three copies with spreadCents 20 sit at -10, 0 and +10 cents. A single
    // copy stays centred and avoids dividing by zero.
    double spread = n == 1 ? 0.0 : double(k) / (n - 1) * 2.0 - 1.0;
    double cents = spread * p.spreadCents * 0.5;
    float l, r;
    PanGains(std::clamp(pan + float(spread) * p.width, -1.0f, 1.0f), l, r);
    // Random start phases: unison copies starting in step sound like one loud click.
    double phase = n == 1 ? 0.0 : noise.Unit();
    copies.push_back({Oscillator(p.wave, phase), Oscillator(p.waveB, phase),
                      std::pow(2.0, cents / 1200.0), l * norm, r * norm});
  }
  return copies;
}

double CutoffAt(const Patch& p, const NoteCtl& ctl, double x, double gate) {
  double u = gate > 0 ? std::clamp(x / gate, 0.0, 1.0) : 1.0;
  // Geometric sweep, so cutoffFrom must not be zero: from 1.0 to 0.35 it passes 0.59 at half the
  // gate. The release keeps the end value.
  double sweep = ctl.cutoffFrom * std::pow(ctl.cutoffTo / ctl.cutoffFrom, u);
  return (p.cutoff + p.envAmount * std::exp(-x / std::max(p.envDecay, 1e-4))) * sweep;
}

double PitchAt(const Patch& p, double midi, double x) {
  double m = midi;
  if (p.glideTime > 0 && x < p.glideTime) m += p.glideSemitones * (1.0 - x / p.glideTime);
  if (p.vibratoCents > 0 && x > p.vibratoDelay) {
    // Depth grows over 0.3 s from zero, so the pitch doesn't jump when the delay ends.
    double depth = std::min(1.0, (x - p.vibratoDelay) / 0.3) * p.vibratoCents / 100.0;
    m += depth * std::sin(2.0 * kPi * p.vibratoHz * (x - p.vibratoDelay));
  }
  return NoteHz(m);
}

}  // namespace

void PlayNote(Buffer& bus, double t, double gate, double midi, float gain, const Patch& p,
              const NoteCtl& ctl, uint64_t seed) {
  auto copies = MakeUnison(p, ctl.pan, seed);
  Oscillator sub(Wave::Sine);
  Svf fl, fr;
  const size_t start = ToFrames(t);
  // The inner min stops the unsigned subtraction from wrapping when the note starts beyond the
  // bus; notes running past its end are cut.
  const size_t n = std::min(ToFrames(p.amp.Length(gate)), bus.Frames() - std::min(start, bus.Frames()));
  const double ratioB = std::pow(2.0, p.intervalB / 12.0);
  // Pitch, envelope and cutoff change slowly: they are computed every 16 samples and the
  // pitch and envelope are interpolated in between.
  const size_t block = 16;
  double hz0 = PitchAt(p, midi, 0.0), hz1 = hz0;
  float env0 = p.amp.At(0.0, gate), env1 = env0;
  for (size_t i = 0; i < n; ++i) {
    if (i % block == 0) {
      double x = double(i) / kSampleRate, xNext = double(i + block) / kSampleRate;
      double fc = CutoffAt(p, ctl, x, gate);
      fl.Set(fc, p.resonance);
      fr.Set(fc, p.resonance);
      hz0 = PitchAt(p, midi, x);
      hz1 = PitchAt(p, midi, xNext);
      env0 = p.amp.At(x, gate);
      env1 = p.amp.At(xNext, gate);
    }
    const float u = float(i % block) / float(block);
    const double hz = hz0 + (hz1 - hz0) * u;
    float l = 0, r = 0;
    for (auto& c : copies) {
      float s = c.a.Next(hz * c.ratio);
      if (p.mixB > 0) s += p.mixB * c.b.Next(hz * c.ratio * ratioB);
      l += s * c.gainL;
      r += s * c.gainR;
    }
    float env = (env0 + (env1 - env0) * u) * gain;
    // Joins after the filter, so a low cutoff doesn't thin it.
    float low = p.sub > 0 ? p.sub * sub.Next(hz * 0.5) * 0.7071f : 0.0f;
    bus.left[start + i] += (fl.Process(l).low + low) * env;
    bus.right[start + i] += (fr.Process(r).low + low) * env;
  }
}

}  // namespace lb::assetgen
