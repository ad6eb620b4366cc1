// Game time and real time as the engine hands them to the game, once per frame.
#pragma once

#include <cstdint>

namespace lb {

struct TimeState {
  double time = 0.0;               ///< game time (scaled) at the start of this frame, seconds
  float deltaTime = 0.0f;          ///< game time since the last frame (during a physics step: the fixed step)
  double unscaledTime = 0.0;       ///< real frame time summed, not scaled
  float unscaledDeltaTime = 0.0f;  ///< real time since the last frame, capped
  double realtimeSinceStartup = 0.0;
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;  ///< the physics step
  double fixedTime = 0.0;        ///< game time of the latest physics step
  float maximumDeltaTime = 1.0f / 3.0f;
  int64_t frameCount = 0;  ///< frames completed before this one (0 in the first)
  bool inFixedStep = false;
};

}  // namespace lb
