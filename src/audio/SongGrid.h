// The beat grid of a song: for the game's own songs as the asset generator writes it beside them
// in audio/songs/songs.json (tempo, first downbeat, length, sections with how hard each hits);
// for an imported song from its analysis, with the bar starts it really has. The course reads
// it to lay hazards on beats and lighter segments in quiet parts.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Marvolt {

struct SongSection {
  double start = 0.0;  ///< seconds from the start of the file
  int bars = 0;
  double intensity = 1.0;  ///< 0 (pads only) to 1 (kick, bass and backbeat)
  /// Where it ends, seconds; negative: `bars` bars of the grid's tempo after its start.
  double end = -1.0;
};

struct SongGrid {
  std::string name;  ///< the clip's name: its file name without ".ogg"
  double bpm = 120.0;
  double downbeat = 0.0;  ///< seconds from the start of the file to bar one
  double seconds = 0.0;   ///< length of the file; a looping song starts again here
  std::vector<SongSection> sections;
  /// The bar starts the course lays segments on (seconds from the start of the file, rising),
  /// when the song has its own (an analysed song); empty: a bar every BarSeconds() from
  /// `downbeat`. Past the last one the grid runs on at `bpm`, before the first one backwards.
  std::vector<double> bars;
  /// The song's loud parts get the denser segments (the analysed songs, whose intensity runs
  /// from their own quietest to their own loudest part).
  bool denserWhenLoud = false;

  double BeatSeconds() const { return 60.0 / bpm; }
  double BarSeconds() const { return 240.0 / bpm; }
  /// Length of the bar playing at `clipTime` (wrapped).
  double BarSecondsAt(double clipTime) const;
  /// Seconds from the bar start at or before `clipTime` (wrapped) to the start `count` bars on.
  double SecondsOfBars(double clipTime, int count) const;
  /// Where `clipTime` (seconds, may run past the end) falls in the file, wrapped by its length.
  double Wrap(double clipTime) const;
  /// Seconds since the latest downbeat at or before `clipTime` (wrapped), in [0, one bar).
  /// Before the first downbeat of a loop the grid runs on backwards from it.
  double SinceDownbeat(double clipTime) const;
  /// Intensity of the section playing at `clipTime` (wrapped); 1 outside every section.
  double IntensityAt(double clipTime) const;
};

/// The songs of an index document; entries without a name or a positive tempo are skipped
/// with a log line, and a missing downbeat or section list reads as 0 and none.
std::vector<SongGrid> ParseSongIndex(const nlohmann::json& index);

/// The song among `songs` whose name is `clipName`; nullptr when none.
const SongGrid* FindSong(const std::vector<SongGrid>& songs, const std::string& clipName);

/// Intensity below this is a quiet part of the song (an intro, a breakdown).
inline constexpr double kQuietIntensity = 0.5;
/// Intensity at or above this is a loud part (a chorus) of a song that is denserWhenLoud.
inline constexpr double kLoudIntensity = 0.8;

}  // namespace Marvolt
