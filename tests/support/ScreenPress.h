// Pressing the interface as a player does, for tests of real screens: a press and release at a
// point, or at the centre of a shown element's on-screen rectangle (as the built-in player
// finds its buttons), each edge in a frame of its own.
#pragma once

#include "platform/Input.h"
#include "platform/Interface.h"
#include "platform/World.h"

#include <gtest/gtest.h>

#include <optional>

namespace lb::test {

/// The centre of `object`'s on-screen rectangle, or nothing when it is not shown.
inline std::optional<glm::vec2> PressPoint(World& world, const GameObject* object) {
  if (!object) return std::nullopt;
  auto rect = world.interface().ScreenRect(*object);
  if (!rect) return std::nullopt;
  return rect->Center();
}

/// Presses at `at` in one frame and releases in the next; `frame()` runs one frame with `input`.
template <class RunFrame>
void TapAt(InputState& input, glm::vec2 at, RunFrame&& frame) {
  input.BeginFrame();
  input.pointerPosition = at;
  input.pointerDown = input.pointerHeld = true;
  frame();
  input.BeginFrame();
  input.pointerHeld = false;
  input.pointerUp = true;
  frame();
  input.BeginFrame();
}

/// Taps the centre of a shown element; a test failure when it is not on screen.
template <class RunFrame>
void Press(World& world, InputState& input, const GameObject* object, RunFrame&& frame) {
  const auto at = PressPoint(world, object);
  ASSERT_TRUE(at.has_value()) << (object ? object->name() : std::string("no object")) << " is not on screen";
  TapAt(input, *at, frame);
}

}  // namespace lb::test
