// A generic game-over panel: counts its showings over the app's whole life in the preferences
// store (an ad every 7th), keeps the best of the stored scores, and offers replay, ad,
// leaderboard and rating buttons.
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

namespace Marvolt {

class Brisko_GameOverPanel : public lb::Component {
  LB_COMPONENT(Brisko_GameOverPanel)
public:
  lb::Ref<lb::Text> BestScoreLabel;
  lb::Ref<lb::Text> ScoreLabel;
  static void Fields(lb::FieldList<Brisko_GameOverPanel>& f) {
    f("BestScoreLabel", &Brisko_GameOverPanel::BestScoreLabel)("ScoreLabel", &Brisko_GameOverPanel::ScoreLabel);
  }
  static void Methods(lb::MethodList<Brisko_GameOverPanel>& m) {
    m("Show", &Brisko_GameOverPanel::Show)("OnClickReplay", &Brisko_GameOverPanel::OnClickReplay)(
        "OnClickVideoAds", &Brisko_GameOverPanel::OnClickVideoAds)("OnClickSecondaryAd",
                                                                   &Brisko_GameOverPanel::OnClickSecondaryAd)(
        "OnClickLeaderboard", &Brisko_GameOverPanel::OnClickLeaderboard)("onClickRateUs",
                                                                         &Brisko_GameOverPanel::onClickRateUs);
  }

  /// Counts the showing, asks for an ad every 7th, updates the best score and the labels.
  void Show();
  /// Loads the scene "GameScene".
  void OnClickReplay();
  void OnClickVideoAds();
  /// A button target that does nothing.
  void OnClickSecondaryAd();
  void OnClickLeaderboard();
  void onClickRateUs();

private:
  void Op(const char* name) const { EmitEvent("ui", {{"op", name}}); }
  static constexpr const char* GAMEOVER_COUNTER_KEY = "GameOverCounter";
  static constexpr const char* BEST_SCORE_KEY = "BestScore";
  static constexpr const char* SCORE_KEY = "Score";
  /// The panel asks for an ad every this many showings, on its own counter.
  static constexpr int AD_EVERY = 7;
};

}  // namespace Marvolt
