// The built-in player, as an input source: it only produces pointer input, as a person would.
// On the start screen it taps the play area; during a run it looks ahead along both lanes with
// ray casts for ground and hazards and holds the pointer when a jump to the other lane is the
// better way on; after a game over it taps the restart button once it shows. Outside a run it
// takes the daily reward when one is on offer and closes the reward screen once it may.
#pragma once

#include "game/GameState.h"
#include "platform/Input.h"
#include "platform/PhysicsComponents.h"
#include "platform/World.h"

namespace lb::app {

class Autoplay final : public InputSource {
public:
  Autoplay(World& world, InputSource* script);
  void Sample(long frame, InputState& state) override;

private:
  /// Whether to hold the pointer this frame of a run.
  bool WantsJump();
  /// Distance from z0 to the first unsafe place in the lane at x, or -1 when [z0, z1] is clear.
  float FirstDanger(float x, float z0, float z1, float groundY);
  /// Presses at the centre of `target` (the screen's centre without one); released next frame.
  void Tap(InputState& state, const GameObject* target);
  /// The button the player presses next outside a run, or nullptr while there is none to press.
  const GameObject* NextButton(Marvolt::GameState state) const;

  World& world_;
  // The world's layer names are fixed when it is made, so the masks are worked out once.
  LayerMask lookMask_;
  LayerMask groundMask_;
  int groundLayer_ = -1;
  InputSource* script_;
  double waitingSince_ = -1.0;
  bool tapping_ = false;
  bool holding_ = false;
};

}  // namespace lb::app
