// From an onset envelope to beats: the tempo from the envelope's autocorrelation through a comb
// of candidate periods weighed by a tempo prior, a local period that follows a drifting tempo
// window by window, and the beat frames by dynamic programming (each beat the best trade of
// onset strength against a step that strays from the local period).
#pragma once

#include <vector>

namespace lb {

struct OnsetData;

/// The envelopes the beat finder reads: the broadband and the kick-band flux, each less its local
/// mean, clipped at 0 and scaled to a deviation of 1, summed with the kick band weighed in
/// (`kTempoLowWeight` for the tempo and the bars, `kPhaseLowWeight` for where the beats fall).
std::vector<float> OnsetEnvelope(const OnsetData& data, float lowWeight);
/// The kick band's share in the tempo's envelope: the beat is where kick and bass land, more
/// often than where the chords and the snare do (an oom-pah's off-beat chords are louder).
inline constexpr float kTempoLowWeight = 0.75f;
/// Its share in the envelope the beats are laid on: less, for a bass line of repeated eighths
/// sounds its off-beat notes afresh (the on-beat ones run on from the note before), which pulls a
/// swung groove onto its off-beats; enough still to keep an oom-pah on its bass notes.
inline constexpr float kPhaseLowWeight = 0.4f;
/// The beat period in frames of the whole `envelope` (0 when it holds no pulse).
double EstimatePeriod(const std::vector<float>& envelope);
/// The beat period at every frame, within 15 % of `period`, from windows of 8 s.
std::vector<double> LocalPeriods(const std::vector<float>& envelope, double period);
/// `period`, or twice it where nothing sounds between the `beats` (tracked on `envelope`) and every
/// other one is far weaker than the rest: those are the off-beat eighths of a slower beat.
double CheckHalfTime(const std::vector<float>& envelope, const std::vector<int>& beats, double period);
/// The beat frames, rising, on the local periods.
std::vector<int> TrackBeats(const std::vector<float>& envelope, const std::vector<double>& periods);

}  // namespace lb
