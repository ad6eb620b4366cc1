// Effects are short notes of the shared voice, a few drum hits and additive bells, with a
// touch of room reverb on the musical ones.
#include "SoundEffects.h"

#include "Drums.h"
#include "Fx.h"
#include "Voice.h"

#include <algorithm>

namespace lb::assetgen {
namespace {

Buffer Blank(double seconds) {
  Buffer b;
  b.Resize(ToFrames(seconds));
  return b;
}

// Fades, folds to mono-compatible stereo and normalises the peak to `peakDb`.
Buffer Finish(Buffer b, float peakDb, double fadeOut = 0.01) {
  FadeEdges(b, 0.002, fadeOut);
  Level level = Measure(b);
  if (level.peak > 0) ApplyGain(b, DbToGain(peakDb) / level.peak);
  return b;
}

void AddRoom(Buffer& b, float amount, double size) {
  Mix(b, Reverb(b, {.size = size, .damping = 0.5, .preDelay = 0.01}), amount);
}

// Struck bell from inharmonic sine partials; the upper ones die first, as in metal.
void Bell(Buffer& b, double t, double midi, float gain, double decay) {
  constexpr double kRatios[] = {1.0, 2.0, 2.76, 4.07, 5.43};
  constexpr double kLevels[] = {1.0, 0.5, 0.35, 0.2, 0.12};
  const size_t start = ToFrames(t);
  const double hz = NoteHz(midi);
  for (size_t i = 0; start + i < b.Frames(); ++i) {
    double x = double(i) / kSampleRate;
    double s = 0;
    for (int k = 0; k < 5; ++k) {
      if (hz * kRatios[k] > kSampleRate * 0.45) continue;
      s += kLevels[k] * std::sin(2.0 * kPi * hz * kRatios[k] * x) * std::exp(-x * (1 + k) / decay);
    }
    float v = float(s * std::min(1.0, x / 0.002)) * gain;
    b.left[start + i] += v;
    b.right[start + i] += v;
  }
}

Patch Chip(Wave wave, double decay) {
  return {.wave = wave, .amp = {0.002, decay, 0.0, 0.03}, .cutoff = 7000, .resonance = 0.7};
}

}  // namespace

Buffer ButtonClick() {
  Buffer b = Blank(0.09);
  Patch p{.wave = Wave::Triangle, .amp = {0.001, 0.025, 0.0, 0.02}, .cutoff = 6000,
          .glideSemitones = 7, .glideTime = 0.012};
  PlayNote(b, 0.0, 0.03, 84, 1.0f, p, {}, 11);
  Hat(b, 0.0, 0.25f, 0.006, 0.0f, 12);
  return Finish(std::move(b), -5.0f);
}

Buffer Tick() {
  Buffer b = Blank(0.05);
  PlayNote(b, 0.0, 0.01, 96, 0.8f, Chip(Wave::Triangle, 0.008), {}, 21);
  Hat(b, 0.0, 0.6f, 0.005, 0.0f, 22);
  return Finish(std::move(b), -7.0f, 0.005);
}

Buffer Coin() {
  Buffer b = Blank(0.6);
  Patch p = Chip(Wave::Square, 0.35);
  p.amp.sustain = 0.25;
  PlayNote(b, 0.0, 0.07, 83, 0.8f, p, {}, 31);   // B5
  PlayNote(b, 0.07, 0.25, 88, 1.0f, p, {}, 32);  // E6
  AddRoom(b, 0.25f, 0.4);
  return Finish(std::move(b), -4.0f);
}

Buffer ScoreBlip() {
  Buffer b = Blank(0.2);
  Patch p = Chip(Wave::Pulse25, 0.06);
  PlayNote(b, 0.0, 0.04, 91, 0.7f, p, {}, 41);   // G6
  PlayNote(b, 0.05, 0.07, 96, 0.8f, p, {}, 42);  // C7
  return Finish(std::move(b), -6.0f);
}

Buffer Jump() {
  Buffer b = Blank(0.32);
  // A quick upward slide (the "boing") over a short air whoosh.
  Patch p{.wave = Wave::Triangle, .waveB = Wave::Sine, .mixB = 0.6f, .amp = {0.003, 0.14, 0.0, 0.06},
          .cutoff = 4000, .glideSemitones = -14, .glideTime = 0.13};
  PlayNote(b, 0.0, 0.12, 76, 1.0f, p, {}, 51);
  Riser(b, 0.0, 0.2, 0.5f, 52);
  return Finish(std::move(b), -6.0f, 0.03);
}

Buffer GameOverSting() {
  Buffer b = Blank(1.6);
  Patch p{.wave = Wave::Square, .waveB = Wave::Saw, .mixB = 0.5f, .amp = {0.005, 0.3, 0.6, 0.15},
          .cutoff = 2600, .resonance = 0.8, .vibratoHz = 5.0, .vibratoCents = 15, .vibratoDelay = 0.3};
  const int notes[] = {72, 67, 63};  // C5 G4 Eb4: a falling C minor triad
  for (int k = 0; k < 3; ++k) PlayNote(b, 0.15 * k, 0.12, notes[k], 0.8f, p, {}, 61 + k);
  // The last note sinks from C4 to G3 as it fades: the "wah-wah" of losing.
  p.glideSemitones = 5;
  p.glideTime = 0.7;
  PlayNote(b, 0.45, 0.6, 55, 1.0f, p, {.cutoffFrom = 1.0, .cutoffTo = 0.35}, 64);
  AddRoom(b, 0.3f, 0.5);
  return Finish(std::move(b), -3.0f, 0.05);
}

Buffer GameOverJingle() {
  Buffer b = Blank(4.0);
  Buffer sting = GameOverSting();
  Mix(b, sting, 0.9f);
  Patch pad{.wave = Wave::Saw, .unison = 5, .spreadCents = 20, .width = 0.8f,
            .amp = {0.4, 0.8, 0.7, 1.2}, .cutoff = 1400, .resonance = 0.6};
  for (int note : {48, 60, 63, 67}) PlayNote(b, 1.0, 1.6, note, 0.35f, pad, {}, 70 + note);
  AddRoom(b, 0.5f, 0.8);
  return Finish(std::move(b), -3.0f, 0.3);
}

Buffer Rewarded() {
  Buffer b = Blank(2.0);
  Patch brass{.wave = Wave::Saw, .unison = 3, .spreadCents = 12, .width = 0.5f,
              .amp = {0.01, 0.2, 0.7, 0.25}, .cutoff = 1800, .resonance = 0.8, .envAmount = 2500,
              .envDecay = 0.15, .vibratoHz = 5.5, .vibratoCents = 10, .vibratoDelay = 0.35};
  const int rise[] = {72, 76, 79};  // C5 E5 G5 in triplets, then the held chord
  for (int k = 0; k < 3; ++k) PlayNote(b, 0.1 * k, 0.08, rise[k], 0.7f, brass, {}, 81 + k);
  for (int note : {72, 76, 79, 84}) PlayNote(b, 0.3, 0.75, note, 0.5f, brass, {}, 90 + note);
  Noise sparkle(99);
  const int pentatonic[] = {96, 98, 100, 103, 105, 108};
  for (int k = 0; k < 8; ++k)
    Bell(b, 0.32 + 0.07 * k, pentatonic[sparkle.Next() % 6], 0.12f, 0.25);
  Crash(b, 0.3, 0.05f, 88);
  AddRoom(b, 0.35f, 0.7);
  return Finish(std::move(b), -3.0f, 0.1);
}

Buffer Unlock() {
  Buffer b = Blank(1.8);
  Bell(b, 0.0, 79, 0.7f, 0.8);   // G5
  Bell(b, 0.12, 86, 0.7f, 0.8);  // D6
  Bell(b, 0.24, 91, 0.8f, 1.0);  // G6
  Riser(b, 0.0, 0.24, 0.15f, 101);
  AddRoom(b, 0.4f, 0.75);
  return Finish(std::move(b), -4.0f, 0.15);
}

}  // namespace lb::assetgen
