// Synthesised drums: everything is sines and seeded noise shaped by envelopes and filters.
#include "Drums.h"

#include <algorithm>

namespace lb::assetgen {
namespace {

// Adds a mono hit into the bus at one pan position.
class Panned {
public:
  Panned(Buffer& bus, float pan) : bus_(bus) { PanGains(pan, l_, r_); }
  void Put(size_t i, float s) {
    // Drops samples past the end of the bus, so a hit may ring beyond it. Just the left length is
    // checked, so the right channel must be at least as long.
    if (i >= bus_.Frames()) return;
    bus_.left[i] += s * l_;
    bus_.right[i] += s * r_;
  }
  void SetPan(float pan) { PanGains(pan, l_, r_); }

private:
  Buffer& bus_;
  float l_ = 0, r_ = 0;
};

// Exponential decay by a constant factor per sample, instead of exp() at every sample.
class Decay {
public:
  explicit Decay(double tau) : k_(std::exp(-1.0 / (tau * kSampleRate))) {}
  // Returns 1.0 on the first call and about 0.37 after tau seconds. It has to be called exactly
  // once per sample to keep time.
  double Next() { double v = v_; v_ *= k_; return v; }

private:
  double k_, v_ = 1.0;
};

// A short fade-out over the last milliseconds so that no hit ends on a step.
float TailFade(size_t i, size_t n) {
  // 240 frames are 5 ms at 48 kHz. A hit shorter than that starts below full gain, and the last
  // frame gets 1/240.
  const size_t fade = 240;
  return i + fade >= n ? float(n - i) / float(fade) : 1.0f;
}

}  // namespace

void Kick(Buffer& bus, double t, float gain, const KickParams& p, uint64_t seed) {
  Noise noise(seed);
  Svf clickFilter;
  clickFilter.Set(3500, 0.7);
  // The length follows the body decay: 0.28 s gives 0.616 s, where the body is still at about 11
  // percent, so TailFade has to bring it down.
  const size_t n = ToFrames(p.decay * 2.2), start = ToFrames(t);
  Panned out(bus, 0.0f);
  Decay pitch(p.pitchTau), body(p.decay), click(0.003);
  // Scales a full-scale body back to 1 after the tanh, so drive changes the tone more than the
  // peak. Drive must not be zero.
  const double norm = 1.0 / std::tanh(p.drive);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    double hz = p.endHz + (p.startHz - p.endHz) * pitch.Next();
    // Summing the frequency into a phase keeps the sine continuous while the pitch falls. With the
    // default parameters it goes from 160 Hz to about 90 Hz after 35 ms.
    phase += hz / kSampleRate;
    double b = std::sin(2.0 * kPi * phase) * body.Next();
    // Saturating the body adds the harmonics that let the kick cut through on small speakers.
    double s = std::tanh(p.drive * b) * norm;
    s += p.click * clickFilter.Process(noise.White()).band * click.Next();
    out.Put(start + i, float(s) * gain * TailFade(i, n));
  }
}

void Snare(Buffer& bus, double t, float gain, double tone, double decay, uint64_t seed) {
  Noise noise(seed);
  Svf hp, lp;
  hp.Set(1200, 0.7);
  lp.Set(9000, 0.7);
  const size_t n = ToFrames(decay * 4.0), start = ToFrames(t);
  Panned out(bus, 0.0f);
  Decay bend(0.01), body(0.06), snap(decay);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    // The pitch starts 40 percent above tone and settles within a few hundredths of a second.
    phase += tone * (1.0 + 0.4 * bend.Next()) / kSampleRate;
    double b = std::sin(2.0 * kPi * phase) * body.Next();
    // High-pass then low-pass leaves noise between roughly 1.2 and 9 kHz; it follows decay, while
    // the body has its own fixed 60 ms.
    double noiseBand = lp.Process(hp.Process(noise.White()).high).low * snap.Next();
    out.Put(start + i, float(0.55 * b + 0.8 * noiseBand) * gain * TailFade(i, n));
  }
}

void Clap(Buffer& bus, double t, float gain, uint64_t seed) {
  Noise noise(seed);
  Svf bp;
  bp.Set(1300, 1.4);
  const size_t n = ToFrames(0.35), start = ToFrames(t);
  Panned out(bus, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    double x = double(i) / kSampleRate;
    double env = 0;
    for (double burst : {0.0, 0.009, 0.018}) {
      // Taking the maximum rather than the sum keeps the envelope at 1 or below. At 9 ms the first
      // burst is down to about 0.1, so the second is heard as a new attack.
      if (x >= burst) env = std::max(env, std::exp(-(x - burst) / 0.004));
    }
    if (x >= 0.027) env = std::max(env, 0.7 * std::exp(-(x - 0.027) / 0.09));
    float s = bp.Process(noise.White()).band * float(env) * 2.2f * gain * TailFade(i, n);
    // Swaps sides every 480 frames, or 10 ms, starting on the left.
    if (i % 480 == 0) out.SetPan((i / 480) % 2 ? 0.15f : -0.15f);
    out.Put(start + i, s);
  }
}

void Hat(Buffer& bus, double t, float gain, double decay, float pan, uint64_t seed) {
  Noise noise(seed);
  Svf hp, peak;
  hp.Set(7000, 0.8);
  peak.Set(10500, 2.0);
  // The floor of 0.03 s leaves very short decays room for the attack and the 5 ms tail fade.
  const size_t n = ToFrames(std::max(0.03, decay * 4.0)), start = ToFrames(t);
  Panned out(bus, pan);
  Decay env(decay);
  for (size_t i = 0; i < n; ++i) {
    double x = double(i) / kSampleRate;
    float h = hp.Process(noise.White()).high;
    float s = (h + 0.6f * peak.Process(h).band) * float(env.Next());
    // A 1 ms attack keeps the onset from clicking.
    s *= float(std::min(1.0, x / 0.001)) * TailFade(i, n);
    out.Put(start + i, s * gain);
  }
}

void Crash(Buffer& bus, double t, float gain, uint64_t seed) {
  // Separate seeds give the two sides unrelated noise, which makes the crash wide.
  Noise nl(seed), nr(seed + 1);
  Svf hl, hr;
  hl.Set(4500, 0.7);
  hr.Set(4500, 0.7);
  const size_t n = ToFrames(2.4), start = ToFrames(t);
  // The samples go straight into the bus without Panned, so the loop itself has to stop at the end
  // of the bus.
  for (size_t i = 0; i < n && start + i < bus.Frames(); ++i) {
    double x = double(i) / kSampleRate;
    float env = float(std::exp(-x / 0.7) * std::min(1.0, x / 0.002)) * gain * TailFade(i, n);
    bus.left[start + i] += hl.Process(nl.White()).high * env;
    bus.right[start + i] += hr.Process(nr.White()).high * env;
  }
}

void Riser(Buffer& bus, double t, double length, float gain, uint64_t seed) {
  Noise nl(seed), nr(seed + 7);
  Svf fl, fr;
  const size_t n = ToFrames(length), start = ToFrames(t);
  for (size_t i = 0; i < n && start + i < bus.Frames(); ++i) {
    double u = double(i) / double(n);
    // Retuning needs a tangent, so it happens once per 16 samples. Frame 0 is included, which sets
    // the filters before their first use.
    if (i % 16 == 0) {
      // An exponential sweep rises by equal musical steps in equal times: halfway it is near 1643
      // Hz, not 4650 Hz.
      double hz = 300.0 * std::pow(9000.0 / 300.0, u);
      fl.Set(hz, 2.5);
      fr.Set(hz * 1.05, 2.5);
    }
    float env = float(u * u) * gain;
    // Cut to silence over the last 10 ms: the drop lands in the gap.
    env *= float(std::min(1.0, (1.0 - u) * length / 0.01));
    bus.left[start + i] += fl.Process(nl.White()).band * env;
    bus.right[start + i] += fr.Process(nr.White()).band * env;
  }
}

void SubDrop(Buffer& bus, double t, float gain) {
  const size_t n = ToFrames(1.2), start = ToFrames(t);
  Panned out(bus, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    double x = double(i) / kSampleRate;
    // The pitch falls from 95 Hz towards 35 Hz and is near 57 Hz after a quarter of a second.
    phase += (35.0 + 60.0 * std::exp(-x / 0.25)) / kSampleRate;
    float env = float(std::exp(-x / 0.45) * std::min(1.0, x / 0.005)) * TailFade(i, n);
    out.Put(start + i, float(std::sin(2.0 * kPi * phase)) * env * gain);
  }
}

}  // namespace lb::assetgen
