// The score of the current run and the best score kept on the device. The best score is
// stored as soon as the run's score passes it.
#pragma once

#include "platform/Event.h"
#include "platform/World.h"

namespace Marvolt {

class ScoreManager : public lb::Component {
  LB_COMPONENT(ScoreManager)
public:
  static ScoreManager* Instance() { return instance_.Get(); }
  /// Raised on every AddScore with the new score; never empty.
  static lb::Event<int> ScoreUpdated;
  /// Raised when the best score rises, with the new best; never empty.
  static lb::Event<int> HighscoreUpdated;

  int Score() const { return score_; }
  int HighScore() const { return highScore_; }
  bool HasNewHighScore() const { return hasNewHighScore_; }

  void AddScore(int amount);
  void Reset();
  void UpdateHighScore(int newHighScore);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

private:
  static constexpr const char* HIGHSCORE = "HIGHSCORE";
  static lb::Ref<ScoreManager> instance_;
  int score_ = 0;
  int highScore_ = 0;
  bool hasNewHighScore_ = false;
};

/// Settings that sit beside the score manager; nothing reads them.
class ScoreReporter : public lb::Component {
  LB_COMPONENT(ScoreReporter)
public:
  bool disable = false;
  std::string leaderboardName = "Score";
  static void Fields(lb::FieldList<ScoreReporter>& f) {
    f("disable", &ScoreReporter::disable)("leaderboardName", &ScoreReporter::leaderboardName);
  }
};

}  // namespace Marvolt
