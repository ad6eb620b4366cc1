// An analysed song as the course and the song list see it: its bar grid at a tempo the segment
// layouts allow, and what its row says.
#include "audio/SongLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Marvolt {

using namespace lb;

namespace {
// The segment layouts are made for tempos in this range; outside it a song runs at double or
// half time, which keeps its beats.
constexpr double kSlowestBpm = 70.0;
constexpr double kFastestBpm = 180.0;

/// The beats at double time (a beat between each two) or half time (every other one, keeping
/// the first downbeat's).
std::vector<double> RetimedBeats(const SongAnalysis& a, int factor, std::size_t& firstBar) {
  const std::vector<double>& beats = a.beats;
  const double first = a.downbeats.empty() ? (beats.empty() ? 0.0 : beats.front()) : a.downbeats.front();
  const std::size_t at = std::size_t(std::lower_bound(beats.begin(), beats.end(), first - 1e-6) - beats.begin());
  std::vector<double> out;
  if (factor == 2) {
    for (std::size_t i = 0; i < beats.size(); ++i) {
      out.push_back(beats[i]);
      if (i + 1 < beats.size()) out.push_back(0.5 * (beats[i] + beats[i + 1]));
    }
    firstBar = at * 2;
  } else if (factor == -2) {
    for (std::size_t i = at % 2; i < beats.size(); i += 2) out.push_back(beats[i]);
    firstBar = at / 2;
  } else {
    out = beats;
    firstBar = at;
  }
  return out;
}
}  // namespace

SongGrid GridFromAnalysis(const SongAnalysis& a, const std::string& name, double fileSeconds) {
  SongGrid g;
  g.name = name;
  g.denserWhenLoud = true;
  g.seconds = fileSeconds > 0.0 ? fileSeconds : a.duration;
  const double tempo = a.tempo > 0.0 ? a.tempo : 120.0;
  const int factor = tempo < kSlowestBpm ? 2 : tempo > kFastestBpm ? -2 : 1;
  g.bpm = factor == 2 ? tempo * 2.0 : factor == -2 ? tempo / 2.0 : tempo;
  g.downbeat = a.downbeats.empty() ? 0.0 : a.downbeats.front();
  if (factor == 1 && a.meter == 4) {
    g.bars = a.downbeats;
  } else {
    // The layouts are four beats a bar: a bar of the course is four beats from the first downbeat.
    std::size_t first = 0;
    const std::vector<double> beats = RetimedBeats(a, factor, first);
    for (std::size_t i = first; i < beats.size(); i += 4) g.bars.push_back(beats[i]);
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
