// Building blocks of the asset synthesiser: a seeded noise source, band-limited oscillators,
// envelopes and a state-variable filter. Everything is plain value types so that one note or
// one effect owns its own state and renders independently of any other.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lb::assetgen {

inline constexpr int kSampleRate = 48000;
inline constexpr double kPi = 3.14159265358979323846;

/// Planar stereo sample buffer; mono material uses `left` only.
struct Buffer {
  std::vector<float> left, right;
  size_t Frames() const { return left.size(); }
  void Resize(size_t frames) { left.resize(frames, 0.0f); right.resize(frames, 0.0f); }
};

/// Seconds to whole frames at the tool's sample rate.
inline size_t ToFrames(double seconds) { return seconds <= 0 ? 0 : size_t(seconds * kSampleRate + 0.5); }
/// MIDI note number to frequency in Hz (69 = A4 = 440 Hz).
inline double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }
inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

/// Small seeded generator (SplitMix64) so that every render repeats bit for bit.
class Noise {
public:
  explicit Noise(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, 1).
  double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  /// Uniform white noise in [-1, 1).
  float White() { return float(Unit() * 2.0 - 1.0); }

private:
  uint64_t state_;
};

/// Oscillator shapes. Saw, square and pulse are PolyBLEP-corrected against aliasing.
enum class Wave { Sine, Triangle, Saw, Square, Pulse25 };

/// One phase accumulator; the frequency may change every sample (glides, vibrato).
class Oscillator {
public:
  explicit Oscillator(Wave wave = Wave::Saw, double phase = 0.0) : wave_(wave), phase_(phase) {}
  float Next(double hz);

private:
  Wave wave_;
  double phase_;
};

/// Attack-decay-sustain-release, evaluated from the time since note-on and the gate length,
/// so that a note is rendered with no running state. Linear attack, exponential decay,
/// quadratic release to exactly zero (no click at the end).
struct Adsr {
  double attack = 0.005, decay = 0.1, sustain = 0.8, release = 0.1;
  float At(double t, double gate) const;
  double Length(double gate) const { return gate + release; }
};

/// Zero-delay state-variable filter (trapezoidal); stable at any cutoff below Nyquist.
class Svf {
public:
  struct Out { float low, band, high; };
  void Set(double hz, double q);
  Out Process(float in);
  void Reset() { ic1_ = ic2_ = 0; }

private:
  double a1_ = 0, a2_ = 0, a3_ = 0, k_ = 1, ic1_ = 0, ic2_ = 0;
};

/// One-pole high-pass, used to keep DC and sub-rumble out of the master.
class DcBlock {
public:
  explicit DcBlock(double hz = 20.0) : r_(std::exp(-2.0 * kPi * hz / kSampleRate)) {}
  float Process(float x) { double y = x - x1_ + r_ * y1_; x1_ = x; y1_ = y; return float(y); }

private:
  double r_, x1_ = 0, y1_ = 0;
};

/// Smooth saturation: linear for small signals, approaching +-1 without a corner.
inline float SoftClip(float x) { return std::tanh(x); }

/// Equal-power pan gains for pan in [-1, 1].
inline void PanGains(float pan, float& l, float& r) {
  double a = (pan + 1.0) * kPi / 4.0;
  l = float(std::cos(a));
  r = float(std::sin(a));
}

/// Peak and RMS over all channels present.
struct Level { float peak = 0, rms = 0; };
Level Measure(const Buffer& b);

/// Multiplies every sample by `gain`.
void ApplyGain(Buffer& b, float gain);

/// Fades the first and last `seconds` of the buffer so that it starts and ends at silence.
void FadeEdges(Buffer& b, double inSeconds, double outSeconds);

// Inline definitions: these run once per sample per voice, the synthesiser's hot loop.
namespace detail {
// PolyBLEP residual: smooths the step of a naive waveform over one sample either side.
inline double Blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

inline double Wrap(double t) { return t - std::floor(t); }

inline double PulseWave(double t, double dt, double duty) {
  double v = t < duty ? 1.0 : -1.0;
  return v + Blep(t, dt) - Blep(Wrap(t + 1.0 - duty), dt);
}

}  // namespace detail

inline float Oscillator::Next(double hz) {
  double dt = std::clamp(hz / kSampleRate, 0.0, 0.49);
  double t = phase_;
  double v = 0.0;
  switch (wave_) {
    case Wave::Sine: v = std::sin(2.0 * kPi * t); break;
    // A naive triangle's harmonics fall at 12 dB/octave; aliasing stays far below audibility.
    case Wave::Triangle: v = 1.0 - 4.0 * std::abs(t - 0.5); break;
    case Wave::Saw: v = 2.0 * t - 1.0 - detail::Blep(t, dt); break;
    case Wave::Square: v = detail::PulseWave(t, dt, 0.5); break;
    case Wave::Pulse25: v = detail::PulseWave(t, dt, 0.25) + 0.5; break;
  }
  phase_ = t + dt;
  if (phase_ >= 1.0) phase_ -= 1.0;
  return float(v);
}

inline Svf::Out Svf::Process(float in) {
  double v3 = in - ic2_;
  double v1 = a1_ * ic1_ + a2_ * v3;
  double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  return {float(v2), float(v1), float(in - k_ * v1 - v2)};
}

}  // namespace lb::assetgen
