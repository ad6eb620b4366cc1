// The game-over panel's counters and buttons. Its values live only in the preferences store,
// written without an explicit save (the store commits at the end of the frame).
#include "ui/Brisko_GameOverPanel.h"

#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/Log.h"
#include "platform/StoredValues.h"
#include "services/BriskoMaster.h"
#include "services/Brisko_Ads_Manager.h"

#include <climits>
#include <string>

namespace Marvolt {

using namespace lb;

void Brisko_GameOverPanel::Show() {
  Op("Show");
  // The sum stops at INT_MAX instead of wrapping to a negative count.
  const int n = SaturatingAdd(ReadIntInRange(Prefs(), GAMEOVER_COUNTER_KEY, 0, 0, INT_MAX), 1);
  Prefs().SetInt(GAMEOVER_COUNTER_KEY, n);
  Log::Info("NgameOvers: ", n);
  // The count already includes this showing, so the first ad request comes at n = 7, the next at
  // 14. With no ads manager that turn is lost, not postponed.
  if (n % AD_EVERY == 0)
    if (Brisko_Ads_Manager* ads = Brisko_Ads_Manager::Instance()) ads->ShowGameOverAds();
  int best = ReadIntInRange(Prefs(), BEST_SCORE_KEY, 0, 0, INT_MAX);
  // Read without a range, so a negative score is displayed as stored, yet it cannot become the
  // best, which starts from at least 0. With a best of 40 and a score of 55, both labels show 55.
  const int s = Prefs().GetInt(SCORE_KEY, 0);
  if (s > best) best = s;
  Prefs().SetInt(BEST_SCORE_KEY, best);
  if (BestScoreLabel) BestScoreLabel->text = "Best: " + std::to_string(best);
  if (ScoreLabel) ScoreLabel->text = "Score: " + std::to_string(s);
}

void Brisko_GameOverPanel::OnClickReplay() {
  Op("OnClickReplay");
  world().LoadScene("GameScene");
}

void Brisko_GameOverPanel::OnClickVideoAds() {
  Op("OnClickVideoAds");
  // Without a live ads manager the press leaves only the event sent by Op.
  if (Brisko_Ads_Manager* ads = Brisko_Ads_Manager::Instance()) ads->ShowVideoAd();
}

void Brisko_GameOverPanel::OnClickSecondaryAd() { Op("OnClickSecondaryAd"); }

void Brisko_GameOverPanel::OnClickLeaderboard() {
  Op("OnClickLeaderboard");
  if (LeaderboardManagerCS* l = LeaderboardManagerCS::Instance()) l->ShowRanking();
}

void Brisko_GameOverPanel::onClickRateUs() {
  Op("onClickRateUs");
  if (BriskoMaster* b = BriskoMaster::Instance()) b->OpenRateUs();
}

}  // namespace Marvolt
