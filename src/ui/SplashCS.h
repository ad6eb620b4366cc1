// The intro scene: waits for the intro video to end, then loads the next scene. There is no
// video player yet, so `videoLength` stands in for the length of the intro clip until there is.
#pragma once

#include "platform/World.h"

#include <string>

namespace Marvolt {

class SplashCS : public lb::Component {
  LB_COMPONENT(SplashCS)
public:
  /// Seconds the intro lasts (the intro clip's length once the video player exists).
  float videoLength = 0.0f;
  std::string nextSceneName;
  static void Fields(lb::FieldList<SplashCS>& f) {
    f("videoLength", &SplashCS::videoLength)("nextSceneName", &SplashCS::nextSceneName);
  }

  /// Waits `dt` seconds of game time, then loads nextSceneName.
  lb::Routine GotoScene(float dt);
  void Start() override;
};

}  // namespace Marvolt
