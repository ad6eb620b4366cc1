// Turns SDL events into the game's InputState and WindowEvents: the primary pointer (left
// mouse button or the first finger down), the named keys, game controllers (opened as they are
// plugged in, their buttons as the pad keys and the d-pad as arrows), window close, focus and minimise.
// Pointer positions are converted to drawable pixels. Kept apart from the window so the
// mapping can be fed synthetic events.
#pragma once

#include "platform/Input.h"
#include "platform/Window.h"

#include <SDL.h>

#include <glm/vec2.hpp>

#include <map>

namespace lb {

class SdlEventMapper {
public:
  SdlEventMapper() = default;
  ~SdlEventMapper();
  SdlEventMapper(const SdlEventMapper&) = delete;
  SdlEventMapper& operator=(const SdlEventMapper&) = delete;
  /// Sizes used to convert positions: mouse events come in window points, fingers normalised.
  void SetSizes(glm::ivec2 windowPoints, glm::ivec2 drawablePixels);
  /// Whether the window had input focus when it was created (counts as having had focus).
  void SetInitialFocus(bool focused) { hadFocus_ = focused_ = focused; }
  /// Applies one event. Returns true when it was an F11 press (the window toggles fullscreen).
  bool Apply(const SDL_Event& event, InputState& state, WindowEvents& events);
  /// Minimised, or focus lost after it had been gained once.
  bool InBackground() const { return minimized_ || (hadFocus_ && !focused_); }
  /// Game controllers open now.
  int OpenControllers() const { return int(controllers_.size()); }
  /// Closes every open controller (also done on destruction).
  void CloseControllers();

private:
  void PointerPress(glm::vec2 at, InputState& state);
  void PointerRelease(glm::vec2 at, InputState& state);
  bool ApplyKey(const SDL_KeyboardEvent& key, bool down, InputState& state);
  void ApplyWindow(const SDL_WindowEvent& window, InputState& state, WindowEvents& events);
  void ApplyControllerButton(const SDL_ControllerButtonEvent& button, bool down, InputState& state);
  /// The left stick past its dead zone holds an arrow (x: Left/Right, y: Up/Down).
  void ApplyControllerAxis(const SDL_ControllerAxisEvent& axis, InputState& state);
  void ReleaseStick(InputState& state);
  void AddController(int deviceIndex);
  void RemoveController(SDL_JoystickID id, InputState& state);
  void ApplyFinger(const SDL_TouchFingerEvent& finger, Uint32 type, InputState& state);
  glm::vec2 FromPoints(int x, int y) const;

  glm::vec2 pointsToPixels_{1.0f, 1.0f};
  glm::vec2 drawable_{1.0f, 1.0f};
  bool hadFocus_ = false;
  bool focused_ = false;
  bool minimized_ = false;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  int stick_[2] = {0, 0};  // the left stick's side on x and y: -1, 0 or +1
  SDL_FingerID finger_ = 0;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

}  // namespace lb
