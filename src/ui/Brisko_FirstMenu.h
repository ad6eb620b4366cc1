// The first menu: the play button pulses between MIN_SCALE and MIN_SCALE + 0.1, one second a
// full cycle; the other menu buttons are targets that do nothing yet.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class Brisko_FirstMenu : public lb::Component {
  LB_COMPONENT(Brisko_FirstMenu)
public:
  lb::Ref<lb::Transform> btnPlay;
  /// Smallest scale of the pulsing button.
  static inline float MIN_SCALE = 1.1f;
  static void Fields(lb::FieldList<Brisko_FirstMenu>& f) { f("btnPlay", &Brisko_FirstMenu::btnPlay); }
  static void Methods(lb::MethodList<Brisko_FirstMenu>& m) {
    m("OnClickMoreGames", &Brisko_FirstMenu::OnClickMoreGames)(
        "OnClickLeaderboard", &Brisko_FirstMenu::OnClickLeaderboard)("onClickRateUs", &Brisko_FirstMenu::onClickRateUs);
  }

  /// The pulse's scale factor at game time `time`.
  static float PulseScale(double time);

  void OnClickMoreGames() { EmitEvent("ui", {{"op", "OnClickMoreGames"}}); }
  void OnClickLeaderboard() { EmitEvent("ui", {{"op", "OnClickLeaderboard"}}); }
  void onClickRateUs() { EmitEvent("ui", {{"op", "onClickRateUs"}}); }

  void Update() override;
};

}  // namespace Marvolt
