// The SDL2 window with its OpenGL 3.3 core context: portrait by default, resizable, high-DPI
// aware (render at DrawableSize), vsync switch, F11 for desktop fullscreen. It polls SDL's
// events into InputState once per frame. Does not draw: the renderer does, into its context.
#pragma once

#include "backends/sdl/SdlEventMapper.h"
#include "platform/Window.h"

#include <memory>

namespace lb {

/// The largest size of `wanted`'s shape that fits in `bounds` (a display's usable area):
/// `wanted` itself when it fits, else both sides scaled down by one factor (at least 1 each).
glm::ivec2 FitWindowSize(glm::ivec2 wanted, glm::ivec2 bounds);

/// SDL's video and events started ahead of the window, whose own start then only counts a
/// reference. Started before the GL libraries load on another thread: SDL's start looks up
/// hundreds of functions, each through the loader's lock that such a load holds for long
/// stretches. Stopped again when destroyed (after the window). Failing is left to the window,
/// which says why.
class SdlVideoStart {
public:
  SdlVideoStart();
  ~SdlVideoStart();
  SdlVideoStart(const SdlVideoStart&) = delete;
  SdlVideoStart& operator=(const SdlVideoStart&) = delete;

private:
  bool started_ = false;
};

class SdlWindow final : public Window {
public:
  /// Opens the window and makes its GL 3.3 core context current. Null, with one log line,
  /// when SDL's video or such a context cannot be had; the caller exits non-zero.
  static std::unique_ptr<SdlWindow> Create(const WindowConfig& config = {});
  /// Destroys the context and the window; destroy the renderer first.
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  glm::ivec2 DrawableSize() const override;
  glm::ivec2 WindowSize() const override;
  void Poll(InputState& state) override;
  const WindowEvents& Events() const override { return events_; }
  bool InBackground() const override { return mapper_.InBackground(); }
  void SwapBuffers() override;
  bool SetVsync(bool on) override;
  bool VsyncOn() const override { return vsync_; }
  void SetFullscreen(bool on) override;
  bool IsFullscreen() const override;

  /// SDL's own window, for backends that place windows of their own beside it.
  SDL_Window* Handle() const { return window_; }
  /// SDL's video driver ("x11", "wayland", "offscreen" when there is no display).
  const char* VideoDriver() const;
  /// The GL version of the context as major * 10 + minor (33 for 3.3).
  int GlVersion() const { return glVersion_; }

private:
  SdlWindow() = default;
  bool Open(const WindowConfig& config);
  void UpdateSizes();
  void StartControllers();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool videoInit_ = false;
  bool padInit_ = false;
  bool padsTried_ = false;
  long polls_ = 0;
  int glVersion_ = 0;
  bool vsync_ = false;
  WindowEvents events_;
  SdlEventMapper mapper_;
};

}  // namespace lb
