// The analyser put together: the front end and the loudness meter take the samples as they
// come; a result runs the beat, bar and section finders over everything fed so far.
#include "backends/mixer/BeatAnalyzer.h"

#include "backends/mixer/BarFinder.h"
#include "backends/mixer/BeatTracking.h"
#include "backends/mixer/LoudnessMeter.h"
#include "backends/mixer/OnsetFrames.h"

#include <algorithm>
#include <cmath>

namespace lb {

// Turns mono samples into tempo, beats, bars and sections. Feed gives the same samples to the
// onset front end and the loudness meter, so beat times can be used to look up loudness. Partial
// builds a result from both, each stage working on the one before: period, beats, bars, bar
// loudness, sections. Finish is the same result marked complete.
static_assert(BeatAnalyzer::kRate == OnsetData::kRate, "the front end and the analyser agree on the rate");

struct BeatAnalyzer::State {
  OnsetFrames onsets;
  LoudnessMeter loudness{kRate};
  std::uint64_t frames = 0;
};

namespace {

double Round4(double seconds) { return std::round(seconds * 1e4) / 1e4; }

// The median keeps one odd gap from moving the tempo: steps of 0.5, 0.5 and 0.9 seconds give 120.
// Fewer than two beats give 0.
double MedianTempo(const std::vector<double>& beats) {
  if (beats.size() < 2) return 0.0;
  std::vector<double> steps;
  for (std::size_t i = 1; i < beats.size(); ++i) steps.push_back(beats[i] - beats[i - 1]);
  std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
  const double step = steps[steps.size() / 2];
  return step > 0.0 ? std::round(60.0 / step * 100.0) / 100.0 : 0.0;
}

}  // namespace

BeatAnalyzer::BeatAnalyzer() : state(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
BeatAnalyzer::~BeatAnalyzer() = default;

void BeatAnalyzer::Feed(const float* mono, std::size_t frames) {
  state->onsets.Feed(mono, frames);
  state->loudness.Feed(mono, frames);
  state->frames += frames;
}

SongAnalysis BeatAnalyzer::Partial() {
  SongAnalysis a;
  a.duration = a.analysed = Round4(double(state->frames) / kRate);
  a.loudness = std::round(state->loudness.Integrated() * 100.0) / 100.0;
  const OnsetData& data = state->onsets.Data();
  const std::vector<float> envelope = OnsetEnvelope(data, kTempoLowWeight);
  const std::vector<float> phase = OnsetEnvelope(data, kPhaseLowWeight);
  double period = EstimatePeriod(envelope);
  // Without a period there are no beats to build on, so only the lengths and the loudness are
  // filled in.
  if (period <= 0.0) return a;
  std::vector<int> beatFrames = TrackBeats(phase, LocalPeriods(envelope, period));
  // An unchanged period keeps the first tracking; a different one replaces it and the beats are
  // tracked again.
  if (const double slower = CheckHalfTime(envelope, beatFrames, period); slower != period)
    beatFrames = TrackBeats(phase, LocalPeriods(envelope, period = slower));
  for (int f : beatFrames) a.beats.push_back(Round4(OnsetData::FrameTime(f)));
  a.tempo = MedianTempo(a.beats);
  const BarChoice bars = FindBars(data, envelope, beatFrames);
  a.meter = bars.meter;
  // With meter 4 and phase 2, beats 2, 6, 10 and so on start bars.
  for (std::size_t i = std::size_t(bars.phase); i < a.beats.size(); i += std::size_t(bars.meter))
    a.downbeats.push_back(a.beats[i]);
  // At tempo 120 in meter 4, the last bar gets 2 seconds unless the samples end sooner.
  for (std::size_t i = 0; i < a.downbeats.size(); ++i) {
    // The last bar runs a bar's length past its downbeat (or to the end of the song).
    const double end = i + 1 < a.downbeats.size() ? a.downbeats[i + 1]
                                                  : std::min(a.analysed, a.downbeats[i] + bars.meter * 60.0 / a.tempo);
    a.barLoudness.push_back(float(std::round(state->loudness.Stretch(a.downbeats[i], end) * 100.0) / 100.0));
  }
  a.sections = FindSections(a.downbeats, a.barLoudness);
  return a;
}

SongAnalysis BeatAnalyzer::Finish() {
  SongAnalysis a = Partial();
  a.complete = true;
  return a;
}

}  // namespace lb
