// What the player did this frame: the primary pointer (touch or left mouse button) and held
// keys. A backend (scripted input headless, SDL in the window) fills an InputState once per
// frame; the game reads it through the engine.
#pragma once

#include <glm/vec2.hpp>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lb {

/// Keys the game knows by name; the scripted input and the window use these names. The pad's
/// face buttons and Start are keys of their own (the d-pad comes in as the arrow keys): what
/// they mean depends on whether menus take keys, so the engine turns them into Space, Enter or
/// Escape each frame (InterfaceSystem::ApplyPadMeaning) before the game reads the input.
enum class Key {
  Space,
  Escape,
  Enter,
  Left,
  Right,
  Up,
  Down,
  F11,
  PadA,
  PadB,
  PadX,
  PadY,
  PadStart,
  Backspace,
  Tab,
  Count
};

/// Name used in --input files ("space", "escape", "enter", "left", "right", "up", "down", "f11",
/// "pad_a", "pad_b", "pad_x", "pad_y", "pad_start", "backspace", "tab").
const char* KeyName(Key key);
/// Parses a key name; false when unknown.
bool ParseKey(std::string_view name, Key& out);

/// One frame of input. Positions are in screen pixels, origin at the top left.
struct InputState {
  bool pointerDown = false;  ///< pressed during this frame
  bool pointerHeld = false;  ///< pressed now (true in the frame of the press as well)
  bool pointerUp = false;    ///< released during this frame
  glm::vec2 pointerPosition{0.0f, 0.0f};
  bool keysHeld[static_cast<int>(Key::Count)] = {};
  bool keysDown[static_cast<int>(Key::Count)] = {};
  bool quitRequested = false;  ///< the window was closed
  /// Text typed during this frame (UTF-8, as the keyboard or input method composed it). It is
  /// what a player types into a text field: never log it.
  std::string text;
  /// Files dropped on the window during this frame (paths as the system gave them), in order.
  std::vector<std::string> dropped;
  /// How long before the frame's time its latest change came (unscaled seconds): a time-stamped
  /// script line falls between frames; 0 for a change of the frame's own (a window's events).
  double changeAge = 0.0;

  bool KeyHeld(Key k) const { return keysHeld[static_cast<int>(k)]; }
  bool KeyDown(Key k) const { return keysDown[static_cast<int>(k)]; }
  /// Clears the per-frame edges (down/up) and keeps what is held; called before sampling.
  void BeginFrame() {
    pointerDown = pointerUp = false;
    for (bool& k : keysDown) k = false;
    text.clear();
    dropped.clear();
    changeAge = 0.0;
  }
};

/// Where a frame's input comes from (scripted file, window events, a test).
class InputSource {
public:
  virtual ~InputSource() = default;
  /// Updates `state` for frame number `frame` (0 for the first frame).
  virtual void Sample(long frame, InputState& state) = 0;
  /// The same for a frame that begins `seconds` into the game's unscaled clock: a source that
  /// goes by time (a script's time-stamped lines) reads it; by default the frame alone counts.
  virtual void SampleAt(long frame, double /*seconds*/, InputState& state) { Sample(frame, state); }
};

}  // namespace lb
