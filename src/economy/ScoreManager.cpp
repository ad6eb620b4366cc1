// Score and best score.
#include "economy/ScoreManager.h"
#include "platform/SingleInstance.h"
#include "platform/StoredValues.h"

namespace Marvolt {

using namespace lb;

// Adds points to a run's score, capped at the int limits, and hands a score above the best to
// UpdateHighScore, which stores it before telling listeners.
Ref<ScoreManager> ScoreManager::instance_;
Event<int> ScoreManager::ScoreUpdated{Event<int>::NeverEmpty};
Event<int> ScoreManager::HighscoreUpdated{Event<int>::NeverEmpty};

void ScoreManager::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
}

void ScoreManager::OnDestroy() { lb::ReleaseInstance(instance_, this); }

void ScoreManager::Start() { Reset(); }

// Raises neither event, so a display that needs the zero must read Score() itself.
void ScoreManager::Reset() {
  score_ = 0;
  // No run scores below zero: a negative stored best is an edited or damaged store.
  highScore_ = ReadIntInRange(Prefs(), HIGHSCORE, 0, 0, INT_MAX);
  hasNewHighScore_ = false;
}

void ScoreManager::AddScore(int amount) {
  score_ = SaturatingAdd(score_, amount);
  // Raised before the comparison, so listeners still see the old best and flag here.
  ScoreUpdated.Raise(score_);
  // With best 10 and score 9, adding 2 stores 11.
  if (score_ > highScore_) {
    UpdateHighScore(score_);
    hasNewHighScore_ = true;
  } else {
    hasNewHighScore_ = false;
  }
}

void ScoreManager::UpdateHighScore(int newHighScore) {
  // An equal score also stops here, without a write or event.
  if (newHighScore <= highScore_) return;
  highScore_ = newHighScore;
  Prefs().SetInt(HIGHSCORE, newHighScore);
  HighscoreUpdated.Raise(highScore_);
}

}  // namespace Marvolt
