// The player's own songs: found in the music folder, dropped on the window or named with
// --song; nothing is copied, the library file in the data folder keeps each song's path, size,
// modification time and identity. One worker thread identifies and analyses one song at a time
// (the analysis is cached by identity); the game thread polls it, so everything the game reads
// here is touched on the game thread only.
#pragma once

#include "audio/SongGrid.h"
#include "platform/SongAnalysis.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Marvolt {

enum class SongState {
  Waiting,    ///< not yet identified or analysed
  Analysing,  ///< the worker reads it now
  Ready,      ///< analysed whole
  Missing,    ///< the file is gone; the entry and its best stay
  Bad,        ///< the file cannot be played
};

struct LibrarySong {
  std::filesystem::path path;
  std::uintmax_t size = 0;
  std::int64_t mtime = 0;  ///< the file's modification time, nanoseconds since 1970
  std::string hash;        ///< the song's identity; empty until it is known
  std::string title, artist;
  double duration = 0.0;    ///< seconds, as the file says (0 unknown)
  double tempo = 0.0;       ///< bpm from the analysis (0 until the head is analysed)
  double loudness = -70.0;  ///< integrated LUFS from the analysis
  float gain = 1.0f;        ///< what brings it to the loudness imported songs play at
  SongState state = SongState::Waiting;
  float progress = 0.0f;  ///< share analysed while Analysing
  std::string error;      ///< why it cannot be played (Bad)
  bool removed = false;   ///< taken off the list by the player (the file is left alone)
  /// The course's grid, from the head's analysis at first and the whole song's later.
  std::shared_ptr<const SongGrid> grid;
  /// The whole song's analysis once it is done (what a replay of a run on it carries).
  std::shared_ptr<const lb::SongAnalysis> analysis;

  /// It can be played: its head at least is analysed and its file is there.
  bool Playable() const { return grid && state != SongState::Missing && state != SongState::Bad; }
  /// The name its clip plays under (and the grid is found by): "song-" and its identity.
  std::string ClipName() const { return "song-" + hash; }
};

/// What the song's row says of it: "ANALYSING 42 %", "CANNOT PLAY THIS FILE", "MISSING",
/// "WAITING", or the length and tempo ("3:25  128 BPM").
std::string SongRowStatus(const LibrarySong& song);
/// The store key of a song's best score.
inline std::string BestKey(const std::string& hash) { return "Best_" + hash; }
/// The course's grid of an analysed song: its bar starts (from its first downbeat, a count of
/// its beats that a segment can be stretched to: its own bars at the usual tempos, half bars
/// below 70 bpm, two bars above 180) and its sections by intensity.
SongGrid GridFromAnalysis(const lb::SongAnalysis& analysis, const std::string& name, double fileSeconds);

class SongLibrary {
public:
  /// `dataFolder` holds the library file and the analysis cache (empty: nothing is kept);
  /// `musicFolder` is scanned (empty: no folder). Reads the library file.
  SongLibrary(std::filesystem::path dataFolder, std::filesystem::path musicFolder);
  ~SongLibrary();
  SongLibrary(const SongLibrary&) = delete;
  SongLibrary& operator=(const SongLibrary&) = delete;

  /// Looks through the music folder (subfolders to a depth of 4) for new, changed and missing songs.
  void Scan();
  /// Adds a file (dropped, or named with --song) or takes a removed one back; its index, or
  /// nothing (one log line) when it is not a readable file.
  std::optional<std::size_t> Add(const std::filesystem::path& file);
  /// A song known by its analysis alone, for playing a replay: `path` as the run's session named
  /// it, ready at once, never read from disk (its audio comes from whatever decoder is installed).
  std::size_t AddAnalysed(const std::filesystem::path& path, const std::string& hash, const lb::SongAnalysis& analysis);
  /// Takes a song off the list; its file, cache and best score are left alone.
  void Remove(std::size_t index);
  /// Takes in what the worker has done and starts the next song. Call once a frame.
  void Poll();
  /// Waits (polling) until nothing is left to do or `seconds` have passed; for tests and tools.
  bool WaitIdle(double seconds);

  const std::vector<LibrarySong>& Songs() const { return songs_; }
  /// The songs on the list (not removed), by index into Songs().
  std::vector<std::size_t> Listed() const;
  const LibrarySong* FindByHash(const std::string& hash) const;
  /// The grid of the song whose clip is named `clipName`; nullptr when none is known.
  const SongGrid* GridOfClip(const std::string& clipName) const;
  const std::filesystem::path& MusicFolder() const { return musicFolder_; }

private:
  struct Job;
  void Load();
  void Save();
  void StartNext();
  void Finish(Job& job);
  void ApplyAnalysis(LibrarySong& song, const lb::SongAnalysis& analysis);
  /// Refreshes a song's size and time from disk; true when the file is as the entry has it.
  bool Refresh(LibrarySong& song);
  std::size_t Insert(const std::filesystem::path& file);

  std::filesystem::path dataFolder_, musicFolder_;
  std::vector<LibrarySong> songs_;
  std::shared_ptr<Job> job_;
  std::thread worker_;
  bool dirty_ = false;
};

/// The library the game uses (not owned); nullptr: imported songs are off.
void SetSongLibrary(SongLibrary* library);
SongLibrary* CurrentSongLibrary();

/// The music folder: `setting` (music.folder) when set, else the XDG music folder as
/// ~/.config/user-dirs.dirs names it, else ~/Music; empty without a home.
std::filesystem::path ChooseMusicFolder(const std::string& setting);
/// Audio files under `folder`, subfolders to `depth` levels, each folder once (symlink loops);
/// a folder that cannot be read is one log line.
std::vector<std::filesystem::path> FindSongFiles(const std::filesystem::path& folder, int depth = 4);

}  // namespace Marvolt
