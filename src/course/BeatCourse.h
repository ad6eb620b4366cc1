// Lays the course on the playing song's beat grid. Segment templates are authored at a design
// tempo and speed (120 bpm at 33 units/s: a beat is 16.5 units, a bar 66); every spawned
// segment is stretched along z for the song that plays, and its start is pulled back onto a
// downbeat of the music as the mixer outputs it, so hazard edges fall on beats, a run starts
// on a bar and the grid follows a song change or a loop. It also tells which parts of the
// song ahead are quiet, for the difficulty curve. A scene without it lays segments unstretched.
#pragma once

#include "audio/SongGrid.h"
#include "platform/World.h"

#include <vector>

namespace Marvolt {

class BeatCourse : public lb::Component {
  LB_COMPONENT(BeatCourse)
public:
  static BeatCourse* Instance() { return instance_.Get(); }

  /// Tempo and run speed the templates are authored at.
  float designBpm = 120.0f;
  float designSpeed = 33.0f;
  /// Asset path of the song index.
  std::string songIndex = "audio/songs/songs.json";
  static void Fields(lb::FieldList<BeatCourse>& f) {
    f("designBpm", &BeatCourse::designBpm)("designSpeed", &BeatCourse::designSpeed)("songIndex",
                                                                                    &BeatCourse::songIndex);
  }

  /// The grid of the song on the music channel; nullptr when none is known or none plays.
  const SongGrid* PlayingSong() const;
  /// z factor for the playing song at the run's speed: one of its beats over a design beat.
  float Stretch() const;
  /// z factor for `segment` as it is spawned: during a run on a song with bars of its own (an
  /// analysed song), so that it spans the song's bars from the one it starts on exactly, as
  /// many as it has design bars (a drifting tempo is followed bar by bar); Stretch() otherwise.
  float StretchOf(const lb::GameObject& segment) const;
  /// Stretches a freshly spawned segment (its children, colliders, meshes and the point where
  /// its successor joins) and, during a run, moves it back so that it starts on a downbeat.
  void Lay(lb::GameObject& segment);
  /// Intensity (0 quiet … 1 full) of the song where the player will be when it reaches z;
  /// 1 when no song is known.
  double IntensityAt(float z) const;
  /// Whether the song is in a quiet part (intro, breakdown) when the player reaches z.
  bool QuietAt(float z) const { return IntensityAt(z) < kQuietIntensity; }
  /// Whether the song is quiet where the next segment will join the course (the far end of
  /// the farthest segment laid), during a run; false otherwise.
  bool QuietAhead() const;
  /// Whether a song whose loud parts get the denser segments (an analysed song) is in a loud
  /// part (a chorus) where the next segment will join the course, during a run.
  bool LoudAhead() const;
  /// Music time (the mixer's output position in the song) when the player reaches z, or a
  /// negative value when no song plays or no player runs.
  double ArrivalTime(float z) const;

  /// Replaces the known songs (tests; the scene reads them from songIndex).
  void SetSongs(std::vector<SongGrid> songs) { songs_ = std::move(songs); }
  const std::vector<SongGrid>& songs() const { return songs_; }

  /// The run starts: the course ahead goes onto the bars of the music as it plays.
  void OnPlayerHasBeenSpawned(lb::Transform* player);
  void Awake() override;
  void OnDestroy() override;

  /// Moves a segment and the coins over it along z.
  static void Shift(lb::GameObject& segment, float dz);
  /// Scales a segment's z layout about its origin by f.
  static void StretchZ(lb::GameObject& segment, float f);

private:
  /// How far back the segment has to move so that the player reaches it on a downbeat.
  float PullBack(float z) const;
  /// How far short of the next downbeat the player reaches z, when it is close enough to count
  /// as on it; 0 otherwise.
  float ShortOfDownbeat(float z) const;
  float RunSpeed() const;
  /// The far end of the farthest segment laid (where the next one joins); kNoJoin without one.
  float JoinZ() const;
  static constexpr float kNoJoin = -1e30f;

  static inline lb::Ref<BeatCourse> instance_;
  std::vector<SongGrid> songs_;
  bool subscribed_ = false;
};

}  // namespace Marvolt
