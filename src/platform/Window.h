// The game's window: a portrait surface with an OpenGL context, its size in pixels, and the
// player's input sampled from it once per frame. SdlWindow (backends/sdl) implements it; the
// pointer position is in drawable pixels, the same space as the renderer's 2D layer.
#pragma once

#include "platform/Input.h"

#include <glm/vec2.hpp>

#include <string>

namespace lb {

/// How to open the window. Portrait 9:16 at 540x960 window points by default.
struct WindowConfig {
  std::string title = "Lanebeat";
  int width = 540;
  int height = 960;
  bool resizable = true;
  bool vsync = true;
  bool fullscreen = false;  ///< desktop fullscreen from the start
  bool hidden = false;      ///< never shown (tests, benchmarks, offscreen screenshots)
};

/// Window happenings of the latest Poll. A window that never had focus (a bare X server
/// without a window manager) never reports focus lost.
struct WindowEvents {
  bool focusGained = false;
  bool focusLost = false;
  bool minimized = false;
  bool restored = false;
  bool resized = false;  ///< the drawable size changed
};

class Window : public InputSource {
public:
  /// Drawable size in pixels (larger than the window size on high-DPI screens); render at this.
  virtual glm::ivec2 DrawableSize() const = 0;
  /// Window size in points, as the desktop counts them.
  virtual glm::ivec2 WindowSize() const = 0;
  /// Reads the pending window events into `state` (edges cleared first) and events().
  virtual void Poll(InputState& state) = 0;
  /// InputSource: the same as Poll; `frame` is not needed by a live window.
  void Sample(long /*frame*/, InputState& state) override { Poll(state); }
  /// What the latest Poll saw happen to the window.
  virtual const WindowEvents& Events() const = 0;
  /// True while the game should pause: minimised, or focus lost after having had it.
  virtual bool InBackground() const = 0;
  /// Shows the frame drawn since the last swap.
  virtual void SwapBuffers() = 0;
  /// Turns vsync on or off; false (one log line) when the driver refuses.
  virtual bool SetVsync(bool on) = 0;
  /// True while each swap waits for the display's refresh.
  virtual bool VsyncOn() const = 0;
  /// Desktop fullscreen on or off (F11 toggles it during Poll).
  virtual void SetFullscreen(bool on) = 0;
  virtual bool IsFullscreen() const = 0;
};

}  // namespace lb
