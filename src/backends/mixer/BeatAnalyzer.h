// Our song analyser on the mixer's real FFT: a spectral-flux onset envelope, the tempo from
// its autocorrelation through a comb of tempo candidates with a prior and an octave check,
// beat times by dynamic programming that follows a drifting tempo, bar starts from the accent
// and harmonic change that repeat every 2, 3 or 4 beats, loudness by libebur128 (integrated
// and per bar) and sections from the per-bar loudness. Input: mono at 22.05 kHz.
#pragma once

#include "platform/SongAnalysis.h"

#include <memory>

namespace lb {

class BeatAnalyzer final : public SongAnalyzer {
public:
  /// The rate Feed expects.
  static constexpr int kRate = 22050;
  BeatAnalyzer();
  ~BeatAnalyzer() override;
  int SampleRate() const override { return kRate; }
  void Feed(const float* mono, std::size_t frames) override;
  SongAnalysis Partial() override;
  SongAnalysis Finish() override;

private:
  struct State;
  std::unique_ptr<State> state;
};

class BeatAnalyzerFactory final : public SongAnalyzerFactory {
public:
  std::unique_ptr<SongAnalyzer> Create() override { return std::make_unique<BeatAnalyzer>(); }
};

}  // namespace lb
