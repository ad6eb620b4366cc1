// The leaderboard client. This first version counts the ranking views and score submissions
// the game asks for and reports them in the event stream; the HTTP protocol comes with the
// leaderboard server.
#pragma once

#include "platform/SingleInstance.h"
#include "platform/World.h"

namespace Marvolt {

class LeaderboardManagerCS : public lb::Component {
  LB_COMPONENT(LeaderboardManagerCS)
public:
  /// The live client, or nullptr before one exists.
  static LeaderboardManagerCS* Instance() { return instance_.Get(); }
  int rankingRequests = 0;
  int submittedScores = 0;
  int lastSubmittedScore = 0;

  void ShowRanking() {
    ++rankingRequests;
    EmitEvent("leaderboard", {{"op", "ShowRanking"}});
  }
  void SubmitScore(int score) {
    ++submittedScores;
    lastSubmittedScore = score;
    EmitEvent("leaderboard", {{"op", "SubmitScore"}, {"score", score}});
  }
  static void Methods(lb::MethodList<LeaderboardManagerCS>& m) {
    m("ShowRanking", &LeaderboardManagerCS::ShowRanking)("SubmitScore", &LeaderboardManagerCS::SubmitScore);
  }
  void Awake() override { lb::KeepFirstInstance(instance_, this); }
  void OnDestroy() override { lb::ReleaseInstance(instance_, this); }

private:
  static inline lb::Ref<LeaderboardManagerCS> instance_;
};

}  // namespace Marvolt
