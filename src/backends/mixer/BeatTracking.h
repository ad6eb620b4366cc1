// From an onset envelope to beats: the tempo from the envelope's autocorrelation through a comb
// of candidate periods weighed by a tempo prior, a local period that follows a drifting tempo
// window by window, and the beat frames by dynamic programming (each beat the best trade of
// onset strength against a step that strays from the local period).
#pragma once

#include <vector>

namespace lb {

struct OnsetData;

/// The envelope the beat finder reads: the broadband and the kick-band flux, each less its local
/// mean, clipped at 0 and scaled to a deviation of 1, summed with the kick band weighed in.
std::vector<float> OnsetEnvelope(const OnsetData& data);
/// The beat period in frames of the whole `envelope` (0 when it holds no pulse).
double EstimatePeriod(const std::vector<float>& envelope);
/// The beat period at every frame, within 15 % of `period`, from windows of 8 s.
std::vector<double> LocalPeriods(const std::vector<float>& envelope, double period);
/// The beat frames, rising, on the local periods.
std::vector<int> TrackBeats(const std::vector<float>& envelope, const std::vector<double>& periods);

}  // namespace lb
