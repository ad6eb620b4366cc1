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
// segment cannot be drawn out or squeezed far. The course's beat is a song's beat, two or half
// of one, never three quarters or five quarters (its marks would fall between the song's
// beats), so the stretches the course applies span a factor of two: 0.91 to 1.82 times a
// segment's length. The layout tool checks every template over it and gives each the part
// where all its marks hold; the mix lays a template only there.
constexpr double kDesignBarSeconds = 2.0;
constexpr double kShortestStretch = 0.91;
constexpr double kLongestStretch = 2.0 * kShortestStretch;

double MedianInterval(const std::vector<double>& beats, double tempo) {
  std::vector<double> d;
  for (std::size_t i = 1; i < beats.size(); ++i) d.push_back(beats[i] - beats[i - 1]);
  if (d.empty()) return tempo > 0.0 ? 60.0 / tempo : 0.5;
  std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(d.size() / 2), d.end());
  return d[d.size() / 2];
}

/// Song beats to a bar of the course (four of its beats): 4 where a segment stretches to them
/// (66 to 132 bpm), else 2 (double time) or 8 (half time), on to 1 or 16 for tempos no song
/// has. The song's meter does not change it: in 3/4 a course bar of four beats leaves the
/// song's downbeats, but its beats stay on the song's.
int BeatsPerCourseBar(double beatSeconds) {
  if (!(beatSeconds > 0.0) || !std::isfinite(beatSeconds)) return 0;
  int n = 4;
  while (n > 1 && n * beatSeconds / kDesignBarSeconds > kLongestStretch + 1e-9) n /= 2;
  while (n < 16 && n * beatSeconds / kDesignBarSeconds < kShortestStretch - 1e-9) n *= 2;
  return n;
}

/// Every `n`-th of `beats` from the first at or after `from`.
std::vector<double> EveryNth(const std::vector<double>& beats, int n, double from) {
  std::vector<double> out;
  const auto first = std::lower_bound(beats.begin(), beats.end(), from - 1e-6);
  for (std::size_t i = std::size_t(first - beats.begin()); i < beats.size(); i += std::size_t(n))
    out.push_back(beats[i]);
  return out;
}

/// The bars of a song that loops at `seconds`: the song's own, then on at `bar`, and the last
/// one or two to the first of the next loop as near `bar` as fit (a song seldom ends on a whole bar;
/// its tail past the last beat is where the odd part goes, so every bar the music plays keeps
/// its beats and the marks laid on them), and a loop's worth of bars before and after, so a
/// segment laid across the loop still spans whole bars. The odd bars come out 0.67 to 1.5 of
/// `bar`: the mix lays there only the templates whose marks hold at such a stretch.
std::vector<double> LoopedBars(std::vector<double> bars, double seconds, double bar) {
  if (bars.empty() || !(seconds > bars.back()) || !(bar > 0.0)) return bars;
  const auto span = [&] { return seconds + bars.front() - bars.back(); };
  // Past the bars known (a song analysed as far as its head), at the song's tempo.
  while (span() >= 2.0 * bar) bars.push_back(bars.back() + bar);
  if (span() < bar / 1.5 && bars.size() > 1) bars.pop_back();
  const double from = bars.back(), odd = span();
  const long count = std::max(1L, std::lround(odd / bar));
  for (long i = 1; i < count; ++i) bars.push_back(from + double(i) * odd / double(count));
  std::vector<double> out;
  for (double b : bars) out.push_back(b - seconds);
  out.insert(out.end(), bars.begin(), bars.end());
  for (double b : bars) out.push_back(b + seconds);
  return out;
}
}  // namespace

SongGrid GridFromAnalysis(const SongAnalysis& a, const std::string& name, double fileSeconds) {
  SongGrid g;
  g.name = name;
  g.denserWhenLoud = true;
  g.seconds = fileSeconds > 0.0 ? fileSeconds : a.duration;
  const double beat = MedianInterval(a.beats, a.tempo);
  g.downbeat = a.downbeats.empty() ? (a.beats.empty() ? 0.0 : a.beats.front()) : a.downbeats.front();
  const int n = BeatsPerCourseBar(beat);
  const int meter = std::max(1, a.meter);
  if (n == meter) {
    g.bars = a.downbeats;
  } else if (n > 0 && n % meter == 0 && !a.downbeats.empty()) {
    for (std::size_t i = 0; i < a.downbeats.size(); i += std::size_t(n / meter)) g.bars.push_back(a.downbeats[i]);
  } else if (n > 0) {
    g.bars = EveryNth(a.beats, n, g.downbeat);
  }
  // The course's tempo: four of its beats to one of its bars.
  g.bpm = n > 0 ? 240.0 / (n * beat) : 0.0;
  if (!std::isfinite(g.bpm) || g.bpm <= 0.0) g.bpm = 120.0;
  g.bars = LoopedBars(std::move(g.bars), g.seconds, g.BarSeconds());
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
    std::snprintf(text, sizeof text, "%d:%02d  %d BPM  ANALYSING %d %%", secs / 60, secs % 60,
                  int(std::lround(song.tempo)), int(song.progress * 100.0f));
  else std::snprintf(text, sizeof text, "%d:%02d  %d BPM", secs / 60, secs % 60, int(std::lround(song.tempo)));
  return text;
}

}  // namespace Marvolt
