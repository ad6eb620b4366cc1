// Reading the song index and placing a moment of a song on its bar grid.
#include "audio/SongGrid.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

// A length of 0 or less means there is nothing to wrap by, so the time comes back unchanged. fmod
// keeps the sign of its first argument, hence the correction: in a 180 s song, -1 becomes 179.
double SongGrid::Wrap(double clipTime) const {
  if (!(seconds > 0.0)) return clipTime;
  const double t = std::fmod(clipTime, seconds);
  return t < 0.0 ? t + seconds : t;
}

namespace {
/// Seconds since the latest of a regular grid's bar starts at or before `t`.
double SinceRegular(double t, double origin, double bar) {
  // With origin 1.25 and bar 2, t = 0.5 gives -0.75, lifted to 1.25: the bar before the origin
  // began at -0.75.
  const double since = std::fmod(t - origin, bar);
  return since < 0.0 ? since + bar : since;
}
}  // namespace

double SongGrid::SinceDownbeat(double clipTime) const {
  const double t = Wrap(clipTime);
  if (bars.empty()) return SinceRegular(t, downbeat, BarSeconds());
  if (t < bars.front()) return SinceRegular(t, bars.front(), BarSeconds());
  if (t >= bars.back()) return SinceRegular(t, bars.back(), BarSeconds());
  // The two checks above put t inside the listed bars, so `next` is neither begin() nor end(). A t
  // exactly on a bar start yields 0.
  const auto next = std::upper_bound(bars.begin(), bars.end(), t);
  return t - *(next - 1);
}

double SongGrid::BarSecondsAt(double clipTime) const {
  const double t = Wrap(clipTime);
  if (bars.size() < 2 || t < bars.front() || t >= bars.back()) return BarSeconds();
  const auto next = std::upper_bound(bars.begin(), bars.end(), t);
  return *next - *(next - 1);
}

double SongGrid::SecondsOfBars(double clipTime, int count) const {
  const double t = Wrap(clipTime);
  if (bars.empty() || t < bars.front()) return count * BarSeconds();
  // Index of the bar holding t; the check above guarantees at least one start at or before t, so
  // the subtraction cannot go below 0.
  const std::size_t at = std::size_t(std::upper_bound(bars.begin(), bars.end(), t) - bars.begin()) - 1;
  // Past the last bar known, the grid runs on at its tempo.
  const std::size_t last = std::min(bars.size() - 1, at + std::size_t(count));
  // For bars {0, 2.1, 4} at 120 bpm, t = 2.5 and count 3: at is 1, last is 2, so 1.9 s of listed
  // bars plus two bars of 2 s make 5.9.
  return bars[last] - bars[at] + double(at + std::size_t(count) - last) * BarSeconds();
}

double SongGrid::IntensityAt(double clipTime) const {
  const double t = Wrap(clipTime);
  for (const SongSection& s : sections) {
    // The end is exclusive, so a moment shared by two adjoining sections belongs to the later one;
    // where sections overlap, the first listed wins.
    const double end = s.end >= 0.0 ? s.end : s.start + s.bars * BarSeconds();
    if (t >= s.start && t < end) return s.intensity;
  }
  return 1.0;
}

std::vector<SongGrid> ParseSongIndex(const nlohmann::json& index) {
  std::vector<SongGrid> out;
  if (!index.is_object() || !index.contains("songs") || !index["songs"].is_array()) {
    Log::Warning("song index: no \"songs\" list; the course keeps its own grid");
    return out;
  }
  for (const nlohmann::json& e : index["songs"]) {
    SongGrid g;
    const nlohmann::json* file = e.is_object() && e.contains("file") ? &e["file"] : nullptr;
    if (file && file->is_string()) {
      g.name = file->get<std::string>();
      if (g.name.size() > 4 && g.name.ends_with(".ogg")) g.name.resize(g.name.size() - 4);
    }
    // Zero replaces the default of 120, so a missing tempo fails the check below instead of
    // passing as 120 bpm.
    if (e.is_object() && e.contains("bpm") && e["bpm"].is_number()) g.bpm = e["bpm"].get<double>();
    else g.bpm = 0.0;
    // Past this check `e` is known to be an object, since anything else leaves the name empty.
    if (g.name.empty() || !(g.bpm > 0.0) || !std::isfinite(g.bpm)) {
      Log::Warning("song index: skipping an entry without a file name or a positive bpm: ", e.dump());
      continue;
    }
    if (e.contains("downbeat") && e["downbeat"].is_number()) g.downbeat = e["downbeat"].get<double>();
    if (e.contains("seconds") && e["seconds"].is_number()) g.seconds = e["seconds"].get<double>();
    if (e.contains("sections") && e["sections"].is_array()) {
      for (const nlohmann::json& s : e["sections"]) {
        if (!s.is_object() || !s.contains("start") || !s["start"].is_number() || !s.contains("bars") ||
            !s["bars"].is_number_integer())
          continue;
        // `end` stays negative, so IntensityAt works it out from the bar count.
        SongSection sec{s["start"].get<double>(), s["bars"].get<int>(), 1.0};
        if (s.contains("intensity") && s["intensity"].is_number()) sec.intensity = s["intensity"].get<double>();
        g.sections.push_back(sec);
      }
    }
    out.push_back(std::move(g));
  }
  return out;
}

// The result points into `songs` and lasts only as long as that vector is left unchanged.
const SongGrid* FindSong(const std::vector<SongGrid>& songs, const std::string& clipName) {
  for (const SongGrid& s : songs)
    if (s.name == clipName) return &s;
  return nullptr;
}

}  // namespace Marvolt
