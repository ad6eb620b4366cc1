// An analysed song as the course and the song list see it: its bar grid at a tempo the segment
// layouts allow, and what its row says.
#include "audio/SongLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Marvolt {

using namespace lb;

namespace {
// The segment layouts are made at 120 bpm, and a jump lasts the same time at every tempo, so a
// segment cannot be drawn out or squeezed far: between 0.85 and 1.2 times its length (100 to
// 140 bpm) every jump of the layouts still lands.
constexpr double kDesignBarSeconds = 2.0;
constexpr double kShortestStretch = 0.85;
constexpr double kLongestStretch = 1.2;

double MedianInterval(const std::vector<double>& beats, double tempo) {
  std::vector<double> d;
  for (std::size_t i = 1; i < beats.size(); ++i) d.push_back(beats[i] - beats[i - 1]);
  if (d.empty()) return tempo > 0.0 ? 60.0 / tempo : 0.5;
  std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(d.size() / 2), d.end());
  return d[d.size() / 2];
}

/// Song beats to a bar of the course: the count (1 to 8) whose length a segment can be stretched
/// to, one that fits the song's bars (a whole bar, two, or half of one) before any other, else
/// the nearest to a design bar. At the usual tempos that is the song's bar; below 70 bpm it is
/// half a bar (double time), above 180 two (half time).
int BeatsPerCourseBar(double beatSeconds, int meter) {
  int best = meter;
  double bestScore = 1e9;
  for (int n = 1; n <= 8; ++n) {
    const double stretch = n * beatSeconds / kDesignBarSeconds;
    const bool fits = stretch >= kShortestStretch && stretch <= kLongestStretch;
    const bool onBars = n % meter == 0 || meter % n == 0;
    const double score = std::fabs(std::log(stretch)) + (fits ? 0.0 : 10.0) + (onBars ? 0.0 : 1.0);
    if (score < bestScore) {
      bestScore = score;
      best = n;
    }
  }
  return best;
}
}  // namespace

SongGrid GridFromAnalysis(const SongAnalysis& a, const std::string& name, double fileSeconds) {
  SongGrid g;
  g.name = name;
  g.denserWhenLoud = true;
  g.seconds = fileSeconds > 0.0 ? fileSeconds : a.duration;
  const double beat = MedianInterval(a.beats, a.tempo);
  const int n = BeatsPerCourseBar(beat, a.meter);
  // The course's tempo: four of its beats to one of its bars.
  g.bpm = 240.0 / (n * beat);
  g.downbeat = a.downbeats.empty() ? (a.beats.empty() ? 0.0 : a.beats.front()) : a.downbeats.front();
  if (n == a.meter) {
    g.bars = a.downbeats;
  } else if (n % a.meter == 0) {
    for (std::size_t i = 0; i < a.downbeats.size(); i += std::size_t(n / a.meter)) g.bars.push_back(a.downbeats[i]);
  } else {
    const auto first = std::lower_bound(a.beats.begin(), a.beats.end(), g.downbeat - 1e-6);
    for (auto it = first; it < a.beats.end(); it += std::min<std::ptrdiff_t>(n, a.beats.end() - it))
      g.bars.push_back(*it);
  }
  for (std::size_t i = 0; i < a.sections.size(); ++i) {
    const lb::SongSection& s = a.sections[i];
    SongSection out{s.start, s.bars, double(s.intensity)};
    out.end = i + 1 < a.sections.size() ? a.sections[i + 1].start : std::max(a.analysed, s.start);
    g.sections.push_back(out);
  }
  return g;
}

std::string SongRowStatus(const LibrarySong& song) {
  switch (song.state) {
    case SongState::Bad: return "CANNOT PLAY THIS FILE";
    case SongState::Missing: return "MISSING";
    case SongState::Analysing:
      if (!song.grid) return "ANALYSING " + std::to_string(int(song.progress * 100.0f)) + " %";
      break;
    case SongState::Waiting:
      if (!song.grid) return "WAITING";
      break;
    case SongState::Ready: break;
  }
  char text[64];
  const int secs = int(std::lround(song.duration));
  if (song.state == SongState::Analysing)
    std::snprintf(text, sizeof text, "%d:%02d  %d BPM  ANALYSING %d %%", secs / 60, secs % 60, int(std::lround(song.tempo)),
                  int(song.progress * 100.0f));
  else
    std::snprintf(text, sizeof text, "%d:%02d  %d BPM", secs / 60, secs % 60, int(std::lround(song.tempo)));
  return text;
}

}  // namespace Marvolt
