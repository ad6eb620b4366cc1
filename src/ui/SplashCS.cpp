// The intro scene's hand-over to the game.
#include "ui/SplashCS.h"

namespace Marvolt {

using namespace lb;

void SplashCS::Start() { StartRoutine(GotoScene(videoLength)); }

Routine SplashCS::GotoScene(float dt) {
  co_await WaitSeconds{dt};
  world().LoadScene(nextSceneName);
}

}  // namespace Marvolt
