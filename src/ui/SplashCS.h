// The intro scene: plays the intro video of its object's video player, then loads the next
// scene. A tap or a key skips the rest. Without a player (or when the video's length cannot be
// known) `videoLength` gives the intro's length.
#pragma once

#include "platform/World.h"

#include <string>

namespace Marvolt {

class SplashCS : public lb::Component {
  LB_COMPONENT(SplashCS)
public:
  /// Seconds the intro lasts when the video player cannot tell.
  float videoLength = 0.0f;
  std::string nextSceneName;
  static void Fields(lb::FieldList<SplashCS>& f) {
    f("videoLength", &SplashCS::videoLength)("nextSceneName", &SplashCS::nextSceneName);
  }

  /// Waits `dt` seconds of game time (or until skipped), then loads nextSceneName.
  lb::Routine GotoScene(float dt);
  void Start() override;
  void Update() override;

private:
  void HandOver();
  bool handedOver_ = false;
};

}  // namespace Marvolt
