// The reward screen: shakes a gift box, bursts it open, counts the reward up with a tick per
// coin, credits the coins, then shows the congratulation. While the sequence runs the screen
// cannot be closed and a second reward is ignored.
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

namespace Marvolt {

class RewardUIController : public lb::Component {
  LB_COMPONENT(RewardUIController)
public:
  lb::Ref<lb::Transform> animatedGiftBox;
  lb::Ref<lb::GameObject> congratsText;
  lb::Ref<lb::GameObject> sunburst;
  /// The reward display; its animation controller gets the trigger "Reward".
  lb::Ref<lb::GameObject> reward;
  lb::Ref<lb::Text> rewardText;
  /// The "tap to close" line: shown only once a tap closes the screen.
  lb::Ref<lb::GameObject> closeHint;
  static void Fields(lb::FieldList<RewardUIController>& f) {
    f("animatedGiftBox", &RewardUIController::animatedGiftBox)("congratsText", &RewardUIController::congratsText)(
        "sunburst", &RewardUIController::sunburst)("reward", &RewardUIController::reward)(
        "rewardText", &RewardUIController::rewardText)("closeHint", &RewardUIController::closeHint);
  }
  static void Methods(lb::MethodList<RewardUIController>& m) {
    m("Reward", &RewardUIController::Reward)("Close", &RewardUIController::Close);
  }

  /// Plays the sequence and credits `rewardValue` coins; ignored while a sequence runs.
  void Reward(int rewardValue);
  /// Hides the reward screen; ignored while a sequence runs.
  void Close();
  bool IsRewarding() const { return isRewarding; }

  void OnDisable() override;

private:
  lb::Routine CRPlayRewardAnim(int rewardValue);
  lb::Routine Shake();
  lb::Routine Burst();
  void Credit();
  void Op(const char* name) const { EmitEvent("ui", {{"op", name}}); }

  bool isRewarding = false;
  // The accepted reward not yet credited; a screen hidden mid-sequence still pays it.
  int pendingCredit_ = 0;
  bool creditPending_ = false;
};

}  // namespace Marvolt
