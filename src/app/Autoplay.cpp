// The built-in player's decisions.
#include "app/Autoplay.h"

#include "game/GameManager.h"

namespace lb::app {

using Marvolt::GameManager;
using Marvolt::GameState;

void Autoplay::Sample(long frame, InputState& state) {
  if (script_) script_->Sample(frame, state);
  else state.BeginFrame();
  const GameManager* gm = GameManager::Instance();
  const double now = world_.time().time;
  if (tapping_) {
    // Release the tap one frame after the press, as a quick finger does.
    state.pointerUp = true;
    state.pointerHeld = false;
    tapping_ = false;
    return;
  }
  if (!gm || gm->gameState() != GameState::Prepare) {
    preparedSince_ = -1.0;
    return;
  }
  if (preparedSince_ < 0.0) preparedSince_ = now;
  // A short look at the start screen first, then play.
  if (now - preparedSince_ >= 0.5) {
    state.pointerDown = state.pointerHeld = true;
    state.pointerPosition = screen_ * 0.5f;
    tapping_ = true;
    preparedSince_ = -1.0;
  }
}

}  // namespace lb::app
