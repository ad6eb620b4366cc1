// Bars and sections from the beats: the meter (2, 3 or 4 beats) and the phase of the bar start
// are the ones whose beats stand out most from the others in kick-band accent and in harmonic
// change (chords tend to change on the bar); sections are runs of 4-bar phrases of like loudness.
#pragma once

#include "backends/mixer/OnsetFrames.h"
#include "platform/SongAnalysis.h"

#include <vector>

namespace lb {

struct BarChoice {
  int meter = 4;
  int phase = 0;  ///< index of the first beat that starts a bar
};

/// The meter and the first downbeat among `beats` (frames).
BarChoice FindBars(const OnsetData& data, const std::vector<float>& envelope, const std::vector<int>& beats);

/// Sections of the bars starting at `downbeats` (seconds) whose loudness in LUFS is `barLoudness`.
std::vector<SongSection> FindSections(const std::vector<double>& downbeats, const std::vector<float>& barLoudness);

}  // namespace lb
