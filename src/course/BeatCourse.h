// Lays the course on the playing song's beat grid. Segment templates are authored at a design
// tempo and speed (120 bpm at 33 units/s: a beat is 16.5 units, a bar 66); every spawned
// segment is stretched along z for the song that plays. A run's course is anchored where it
// starts: the first segment goes onto the first bar the player reaches past the start floor,
// and every later one onto the bars that follow, worked out from the song's time at the start
// and the distance run (never from a frame's position of the player), so one start gives one
// course at any frame rate. A song change or a pause under running music moves the anchor to
// the music as it is heard. It also tells which parts of the song ahead are quiet, for the
// difficulty curve. A scene without it lays segments unstretched.
#pragma once

#include "audio/SongGrid.h"
#include "game/GameState.h"
#include "platform/World.h"

#include <optional>
#include <string>
#include <utility>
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
  /// z factor of a segment joining at z, before it is chosen: of the song's bars from there
  /// that it may span, the one farthest from a design bar (the mix lays only templates whose
  /// marks hold at it).
  float StretchAt(float z) const;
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
  /// Music time (the song's position) when the player reaches z, or a negative value when no
  /// song plays or no player runs: from the run's anchor while it agrees with the music heard,
  /// else from the music's position now and the player's.
  double ArrivalTime(float z) const;
  /// Seconds of play in the run when the player reaches z (the distance from its spawn at the
  /// run's speed); 0 before a run.
  double RunTimeAt(float z) const;

  /// Replaces the known songs (tests; the scene reads them from songIndex).
  void SetSongs(std::vector<SongGrid> songs) { songs_ = std::move(songs); }
  const std::vector<SongGrid>& songs() const { return songs_; }

  /// The run starts: the course ahead goes onto the bars of the music as it plays.
  void OnPlayerHasBeenSpawned(lb::Transform* player);
  /// A new course: the start floor gets its own length back.
  void OnGameStateChanged(GameState gameState, GameState oldGameState);
  void Awake() override;
  void OnDestroy() override;

  /// Moves a segment and the coins over it along z.
  static void Shift(lb::GameObject& segment, float dz);
  /// Scales a segment's z layout about its origin by f.
  static void StretchZ(lb::GameObject& segment, float f);

private:
  /// The run's clock: where and when (game time) the player spawned, and the song's time less
  /// the game's, which stays put while the music and the game run together.
  struct Anchor {
    float spawnZ = 0.0f;
    double spawnTime = 0.0;
    std::string song;
    double musicOffset = 0.0;
  };
  /// How far the segment starting at z has to move along z so that the player reaches it on a
  /// downbeat: back onto the one before, or on by less than kOnGrid to the next one when it
  /// arrives just short of it (then it stays and is drawn out instead, or the floor is).
  float ToDownbeat(float z) const;
  float RunSpeed() const;
  /// The far end of the farthest segment laid (where the next one joins); kNoJoin without one.
  float JoinZ() const;
  static constexpr float kNoJoin = -1e30f;
  /// The song playing now and its time less the game's; nullopt when no music plays.
  std::optional<std::pair<std::string, double>> HeardOffset() const;
  /// Whether the anchor's music offset still tells the time of the music heard.
  bool AnchorHolds() const;
  /// Takes the heard offset when the anchor's no longer holds (a song change, a pause under
  /// running music, a stall of the game's clock).
  void FollowMusic();
  /// Puts the first segment of the run on its bar and ends the start floor there.
  void AnchorFirstSegment(lb::GameObject& floor, float playerZ);
  /// The design-time segment's floor, drawn out or in so that it ends at `length`.
  void SetFloorLength(lb::GameObject& floor, float length);

  static inline lb::Ref<BeatCourse> instance_;
  std::vector<SongGrid> songs_;
  std::optional<Anchor> anchor_;
  /// The start floor's length as the scene has it; 0 until first seen.
  float floorLength_ = 0.0f;
  bool subscribed_ = false;
};

}  // namespace Marvolt
