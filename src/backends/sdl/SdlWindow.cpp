// SdlWindow: window and GL context creation, event polling, swap and fullscreen.
#include "backends/sdl/SdlWindow.h"

#include "platform/Log.h"

#include <glm/common.hpp>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace lb {

namespace {
void RequestCoreContext() {
#ifdef __EMSCRIPTEN__
  // In a page: WebGL 2, which is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer may draw the 3D scene straight into the window, which then needs depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// SDL's attribute query echoes the request; ask the context itself what it is.
void ContextVersion(int& major, int& minor) {
  using GetIntegerv = void (*)(unsigned int, int*);
  constexpr unsigned int kMajorVersion = 0x821B, kMinorVersion = 0x821C;  // GL_MAJOR/MINOR_VERSION
  auto get = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
  if (!get) return;
  get(kMajorVersion, &major);
  get(kMinorVersion, &minor);
}
/// The window size to ask for: `config`'s, fitted into the usable area of the first display
/// (a window larger than the screen costs memory and frames and cannot be seen whole anyway).
/// The off-screen driver has no screen to fit; its fixed mode is not a limit.
glm::ivec2 UsableWindowSize(const WindowConfig& config) {
  const glm::ivec2 wanted(config.width, config.height);
  SDL_Rect usable{};
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "offscreen" || SDL_GetDisplayUsableBounds(0, &usable) != 0 ||
      usable.w <= 0 || usable.h <= 0)
    return wanted;
  const glm::ivec2 fitted = FitWindowSize(wanted, {usable.w, usable.h});
  if (fitted != wanted)
    Log::Info("window: ", wanted.x, "x", wanted.y, " does not fit the display's ", usable.w, "x", usable.h,
              "; opening at ", fitted.x, "x", fitted.y);
  return fitted;
}
}  // namespace

glm::ivec2 FitWindowSize(glm::ivec2 wanted, glm::ivec2 bounds) {
  wanted = glm::max(wanted, glm::ivec2(1));
  bounds = glm::max(bounds, glm::ivec2(1));
  if (wanted.x <= bounds.x && wanted.y <= bounds.y) return wanted;
  const double scale = std::min(double(bounds.x) / wanted.x, double(bounds.y) / wanted.y);
  glm::ivec2 fitted(int(wanted.x * scale), int(wanted.y * scale));
  return glm::clamp(fitted, glm::ivec2(1), bounds);
}

SdlVideoStart::SdlVideoStart() : started_(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {}

SdlVideoStart::~SdlVideoStart() {
  if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowConfig& config) {
  std::unique_ptr<SdlWindow> window(new SdlWindow());
  if (!window->Open(config)) return nullptr;
  return window;
}

bool SdlWindow::Open(const WindowConfig& config) {
  // Each step's share of opening, for the start-up lines at debug level.
  using Clock = std::chrono::steady_clock;
  Clock::time_point mark = Clock::now();
  const auto lap = [&mark] {
    const Clock::time_point now = Clock::now();
    const int ms = int(std::chrono::duration<double, std::milli>(now - mark).count() + 0.5);
    mark = now;
    return ms;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error("window: SDL video could not start: ", SDL_GetError());
    return false;
  }
  videoInit_ = true;
  const int videoMs = lap();
  RequestCoreContext();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const glm::ivec2 size = UsableWindowSize(config);
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                             flags);
  if (!window_) {
    Log::Error("window: cannot open a ", size.x, "x", size.y, " OpenGL window: ", SDL_GetError());
    return false;
  }
  const int windowMs = lap();
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    Log::Error("window: no OpenGL 3.3 core context available: ", SDL_GetError());
    return false;
  }
  const int contextMs = lap();
  Log::Debug("start-up: SDL video ", videoMs, " ms, window (loads the GL driver) ", windowMs, " ms, GL context ",
             contextMs, " ms");
  int major = 0, minor = 0;
  ContextVersion(major, minor);
  glVersion_ = major * 10 + minor;
#ifdef __EMSCRIPTEN__
  constexpr int kNeeded = 30;  // WebGL 2
#else
  constexpr int kNeeded = 33;
#endif
  if (glVersion_ < kNeeded) {
    Log::Error("window: the OpenGL context is version ", major, ".", minor, ", ", kNeeded / 10, ".", kNeeded % 10,
               " is needed");
    return false;
  }
  Log::Info("window: ", size.x, "x", size.y, " on SDL's ", SDL_GetCurrentVideoDriver(), " video driver, OpenGL ", major,
            ".", minor);
  SetVsync(config.vsync);
  mapper_.SetInitialFocus((SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0);
  UpdateSizes();
  return true;
}

SdlWindow::~SdlWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  mapper_.CloseControllers();  // before their subsystem goes
  if (padInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 SdlWindow::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 SdlWindow::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void SdlWindow::UpdateSizes() { mapper_.SetSizes(WindowSize(), DrawableSize()); }

void SdlWindow::StartControllers() {
  padsTried_ = true;
  // Pads are welcome but not needed: without the subsystem the game plays by keys and pointer.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) padInit_ = true;
  else Log::Warning("window: game controllers unavailable: ", SDL_GetError());
}

void SdlWindow::Poll(InputState& state) {
  // The pads' start (a scan of the input devices) waits until the first frame has been shown;
  // SDL reports the pads already there as added, as it does at any start.
  if (!padsTried_ && polls_++ > 0) StartControllers();
  state.BeginFrame();
  events_ = {};
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSizes();
    if (mapper_.Apply(event, state, events_)) SetFullscreen(!IsFullscreen());
  }
}

void SdlWindow::SwapBuffers() { SDL_GL_SwapWindow(window_); }

const char* SdlWindow::VideoDriver() const {
  const char* name = SDL_GetCurrentVideoDriver();
  return name ? name : "";
}

bool SdlWindow::SetVsync(bool on) {
#ifdef __EMSCRIPTEN__
  // A page's frames come with the browser's animation frames, which are the display's.
  vsync_ = on;
  return true;
#endif
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) == 0) {
    vsync_ = on;
    return true;
  }
  // Without swap control (software GL on a virtual X server) frames are not synced anyway.
  Log::Print(on ? LogLevel::Warning : LogLevel::Debug, "window: cannot turn vsync ", on ? "on" : "off", ": ",
             SDL_GetError());
  return false;
}

void SdlWindow::SetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    Log::Warning("window: cannot change fullscreen: ", SDL_GetError());
  UpdateSizes();
}

bool SdlWindow::IsFullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

}  // namespace lb
