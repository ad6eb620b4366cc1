// The built-in player, as an input source: it only produces pointer input, as a person would.
// On the start screen it taps the play area.
#pragma once

#include "platform/Input.h"
#include "platform/World.h"

namespace lb::app {

class Autoplay final : public InputSource {
public:
  Autoplay(World& world, InputSource* script, glm::vec2 screen) : world_(world), script_(script), screen_(screen) {}
  void Sample(long frame, InputState& state) override;

private:
  World& world_;
  InputSource* script_;
  glm::vec2 screen_;
  double preparedSince_ = -1.0;
  bool tapping_ = false;
};

}  // namespace lb::app
