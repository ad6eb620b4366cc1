// The daily course on the start and game-over screens: the DAILY RUN button arms the day's
// course for the current song and starts the run; during it the day's best run (this player's)
// and the day's leader (from the leaderboard server) race beside the runner as see-through
// ghosts that touch nothing; at the game over the day's own best is kept and shown.
#pragma once

#include "course/GhostTrack.h"
#include "game/DailyCourse.h"
#include "game/GameState.h"
#include "platform/Http.h"
#include "platform/World.h"

#include <memory>
#include <string>

namespace Marvolt {

class DailyRunController : public lb::Component {
  LB_COMPONENT(DailyRunController)
public:
  lb::Ref<lb::GameObject> dailyRunBtn;
  lb::Ref<lb::Text> gameoverDailyBest;
  lb::Ref<lb::Text> gameoverSongBest;
  /// The ghosts' opacity and tints: the player's own best, then the day's leader.
  float ghostAlpha = 0.35f;
  glm::vec4 bestTint{0.55f, 0.95f, 1.0f, 1.0f};
  glm::vec4 leaderTint{1.0f, 0.8f, 0.3f, 1.0f};
  static void Fields(lb::FieldList<DailyRunController>& f);
  static void Methods(lb::MethodList<DailyRunController>& m);

  /// Plays a replay file into a ghost track away from this game; the program sets it. None: only
  /// runs of this session become ghosts.
  static inline GhostTracer traceReplay;
  /// The stored best of `day` on `song`: "DAILY_BEST_" DAY "_" SONG.
  static std::string BestKey(const std::string& day, const std::string& song);
  /// The song the next run plays, as a replay names it.
  static std::string CurrentSong();

  void StartDailyRun();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

private:
  struct Ghost {
    GhostTrack track;
    std::string board;  ///< the daily board the track is of
    std::unique_ptr<GhostTrace> trace;
    lb::Ref<lb::GameObject> body;
  };
  void OnGameStateChanged(GameState newState, GameState oldState);
  void BeginRun();
  void EndRun();
  void TraceLocalBest(const std::string& board);
  lb::Routine FetchLeader(std::string board);
  void PollTrace(Ghost& ghost, const char* kind);
  void MoveGhost(Ghost& ghost, const char* kind, const glm::vec4& tint);
  void DropBody(Ghost& ghost);

  GhostSampler sampler_;
  Ghost best_;
  Ghost leader_;
  std::string leaderAsked_;
  std::shared_ptr<lb::HttpRequest> request_;
  float runTime_ = 0.0f;
  bool inDailyRun_ = false;
};

}  // namespace Marvolt
