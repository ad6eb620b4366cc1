// The windowed side of a run: the SDL window and its OpenGL renderer, real time, SDL audio
// opened on a thread of its own while the first scene loads on another. Only the builds with
// the window's backends have it; Game.cpp holds what every build shares.
#include "app/AudioOutput.h"
#include "app/GameSession.h"
#include "app/WindowedLoop.h"
#include "platform/Log.h"

namespace lb::app {

namespace {

/// Opens the window and its renderer; false (both empty) when either cannot be had. The window
/// or the renderer has then said why in one error line.
bool OpenWindow(const Settings& settings, const Options& o, std::unique_ptr<SdlWindow>& window,
                std::unique_ptr<GlRenderer>& renderer, std::future<std::unique_ptr<Font>>& font,
                std::chrono::steady_clock::time_point processStart) {
  WindowConfig wc;
  wc.width = settings.windowWidth;
  wc.height = settings.windowHeight;
  wc.fullscreen = settings.fullscreen;
  wc.vsync = !Unpaced(o);
  window = SdlWindow::Create(wc);
  if (window) Log::Debug("start-up: window open ", MsSince(processStart), " ms after start");
  if (window) renderer = GlRenderer::Create(font.valid() ? font.get() : nullptr);
  if (renderer) {
    renderer->SetRenderScale(float(settings.renderScale));
    // Frames go straight to the window unless the run ends in a screenshot of the last one.
    renderer->SetKeepFrames(!o.screenshot.empty());
  }
  if (!renderer) {
    // A window that failed said why itself (no video, no GL 3.3 context, a refused size).
    if (window) Log::Info("the game needs OpenGL 3.3 to show a window; --headless runs without one");
    window.reset();
    return false;
  }
  if (std::string_view(window->VideoDriver()) == "offscreen")
    Log::Warning("no display: the game draws off screen and shows nothing (set DISPLAY, or run with --headless)");
  return true;
}

/// The window; without a GL 3.3 context there is nothing to play on. False after an error line.
bool OpenGameWindow(const Options& o, const Settings& settings, Session& s, std::future<std::unique_ptr<Font>>& font) {
  if (!OpenWindow(settings, o, s.window, s.renderer, font, s.processStart)) return false;
  Log::Debug("start-up: window and OpenGL ready ", MsSince(s.processStart), " ms after start");
  return true;
}

}  // namespace

void WindowStart::Begin(const Options& o, std::chrono::steady_clock::time_point processStart) {
  font = std::async(std::launch::async, &GlRenderer::PrepareDefaultFont);
  video.emplace();
  Log::Debug("start-up: SDL video started ", MsSince(processStart), " ms after start");
  std::vector<std::filesystem::path> modules;
  if (FirstScene(o) == "IntroScene") modules.push_back(DefaultVideoModule());
  preload.emplace(true, std::move(modules));
}

/// The first scene loads on a thread of its own while this one opens the window (nothing else
/// touches the world or the mixer until it is done), then the sound and the frames.
int RunInWindow(const Options& o, const Settings& settings, const DataFolderUse& data, Session& s, WindowStart& start) {
  if (s.eventLog) s.eventLog->Lend();
  std::future<bool> loading = std::async(std::launch::async, [&s] {
    if (s.eventLog) s.eventLog->Borrow();
    return LoadFirstScene(s);
  });
  const bool windowOpen = OpenGameWindow(o, settings, s, start.font);
  const bool loaded = loading.get();
  if (s.eventLog) s.eventLog->TakeBack();
  // A window that cannot be had said why; nothing ran, so there is nothing to report.
  if (!windowOpen) {
    TearDown(s);
    return 1;
  }
  if (!loaded) return Finish(o, 1, data, s);
  // SDL's sound opens on a thread of its own (after the window's SDL set-up, never beside it),
  // off the way to the first frame.
  // On the fixed clock the sound follows game time, which runs ahead of the speakers' own.
  s.audioDevice = o.fixedClock ? OpenAudioDevice(*s.mixer, true) : OpenAudioDeviceInBackground(*s.mixer);
  return Finish(o, RunLoop(o, settings, s), data, s);
}

int RunWindowFrames(const Options& o, const Settings& settings, Session& s, InputSource& input) {
  WindowedSettings ws;
  ws.runFrames = [&o, &s](InputSource& in, FramePacer& pacer, const FrameLimits& limits) {
    return RecordFrames(o, s, &in, pacer, limits);
  };
  ws.pauseInBackground = settings.pauseInBackground;
  ws.inputPollsWindow = !s.script;
  ws.frameTimes = &s.frameTimes;
  ws.drawWorld = &s.drawWorld;
  return RunWindowedLoop(*s.world, *s.window, *s.renderer, input, *s.audioDevice, o, ws, s.processStart);
}

int WindowFrameCap(const Options& o, const Session& s) {
  return s.window ? FrameCap(*s.world, *s.window, Unpaced(o)) : 0;
}

}  // namespace lb::app
