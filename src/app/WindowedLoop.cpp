// Windowed frames on the shared loop (app/FrameDriver.h). Each frame: poll the window, pause or
// resume with the window's focus, run the world on real time (or on the fixed clock; the renderer
// draws from its render hook), swap, then wait out the rest of the frame when the game caps its
// frame rate.
#include "app/WindowedLoop.h"

#include "app/BackgroundPause.h"
#include "app/FrameDriver.h"

#include "engine/FrameDrawer.h"
#include "engine/SceneRenderer.h"
#include "platform/NativeServices.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/Render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <malloc.h>

namespace lb::app {

namespace {

using Clock = std::chrono::steady_clock;

void LogFrameTimes(const FrameTimes& times, int cap) {
  if (times.Count() == 0) return;
  const auto ms = [](double v) { return std::round(v * 100.0) / 100.0; };
  if (cap > 0) {
    const double budget = 1000.0 / cap + kLateFrameMs;
    Log::Info("frame times: median ", ms(times.Percentile(0.5)), " ms, p99 ", ms(times.Percentile(0.99)), " ms; ",
              times.Longer(budget), " of ", times.Count(), " frames late by more than ", kLateFrameMs, " ms at the ",
              cap, " fps cap");
  } else {
    Log::Info("frame times: median ", ms(times.Percentile(0.5)), " ms, p99 ", ms(times.Percentile(0.99)), " ms over ",
              times.Count(), " frames, uncapped");
  }
}

// The C heap as the allocator sees it (the GL driver's own allocations included): the
// windowed memory budget is judged by this, measured at the end of a run.
void LogHeap() {
  const struct mallinfo2 m = mallinfo2();
  const auto mb = [](size_t bytes) { return std::round(double(bytes) / (1024.0 * 1024.0) * 10.0) / 10.0; };
  Log::Debug("memory: heap ", mb(m.uordblks + m.hblkhd), " MB in use (", mb(m.hblkhd), " MB in large blocks), ",
             mb(m.arena + m.hblkhd), " MB taken from the system");
}

/// The window's side of the shared loop: its events, the engine's pause with its focus, real
/// frame times, the swap, the first frame's note and the frame-rate cap.
class WindowPacer final : public FramePacer {
public:
  WindowPacer(World& world, Window& window, AudioDevice& audio, const Options& o, const WindowedSettings& settings,
              Clock::time_point processStart, FrameTimes& times)
      : world_(world),
        window_(window),
        options_(o),
        settings_(settings),
        processStart_(processStart),
        pause_(world, audio),
        times_(times),
        last_(Clock::now()) {}

  void BeforeInput(InputState& state) override {
    start_ = Clock::now();
    if (settings_.inputPollsWindow) return;
    // Scripted input replaces the window's, but closing the window still ends the game.
    windowState_.BeginFrame();
    window_.Poll(windowState_);
    state.quitRequested = windowState_.quitRequested;
  }
  double BeginFrame() override {
    if (settings_.pauseInBackground) pause_.Follow(window_.InBackground());
    world_.SetScreenSize(window_.DrawableSize());
    if (!shownFirst_)
      Log::Debug("start-up: first frame begun ",
                 int(std::chrono::duration<double, std::milli>(start_ - processStart_).count() + 0.5),
                 " ms after start");
    const double seconds = std::chrono::duration<double>(start_ - last_).count();
    if (begun_++ > 0) times_.Add(seconds * 1000.0);
    last_ = start_;
    // The frame times above stay real either way: they measure the drawing, not the game.
    return options_.fixedClock ? 1.0 / options_.fps : seconds;
  }
  void EndFrame() override {
    WriteSeriesFrame();
    window_.SwapBuffers();
    if (!shownFirst_) {
      shownFirst_ = true;
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - processStart_).count();
      Log::Info("first frame shown ", int(ms + 0.5), " ms after start");
      world_.Emit("firstframe", {{"ms", int(ms + 0.5)}});
    }
    // vsync paces the frames as well; the cap keeps a fast screen at the game's rate.
    if (const int cap = FrameCap(world_, window_, Unpaced(options_)); cap > 0) {
      const auto frameTime = std::chrono::duration<double>(1.0 / cap);
      std::this_thread::sleep_until(start_ + std::chrono::duration_cast<Clock::duration>(frameTime));
    }
  }

  void SetRenderer(Renderer* renderer) { renderer_ = renderer; }

private:
  /// With --screenshot-frames K, each of the K frames before the last goes to a PNG of its own.
  void WriteSeriesFrame() {
    const long frame = long(world_.time().frameCount);
    if (!renderer_ || options_.screenshotFrames <= 0 || options_.frames < 0) return;
    if (frame < options_.frames - 1 - options_.screenshotFrames || frame >= options_.frames - 1) return;
    const std::filesystem::path last(options_.screenshot);
    char number[32];
    std::snprintf(number, sizeof number, ".%05ld", frame);
    const std::filesystem::path path = last.parent_path() / (last.stem().string() + number + last.extension().string());
    if (!renderer_->WritePng(path)) Log::Warning("screenshot: could not write ", path.string());
  }

  World& world_;
  Window& window_;
  Renderer* renderer_ = nullptr;
  const Options& options_;
  const WindowedSettings& settings_;
  Clock::time_point processStart_;
  BackgroundPause pause_;
  FrameTimes& times_;
  long begun_ = 0;
  InputState windowState_;
  Clock::time_point start_;
  Clock::time_point last_;
  bool shownFirst_ = false;
};

}  // namespace

int RunWindowedLoop(World& world, Window& window, Renderer& renderer, InputSource& input, AudioDevice& audio,
                    const Options& o, const WindowedSettings& settings, Clock::time_point processStart) {
  SceneRenderer scene(renderer);
  FrameDrawer frames(renderer, scene);
  world.hooks().render = [&] { frames.Draw(world, window.DrawableSize()); };
  if (settings.drawWorld) *settings.drawWorld = [&](World& other) { frames.Draw(other, window.DrawableSize()); };
  // The death capture reads the screenshot drawn on the frame it asked for.
  SetScreenReadBack([&frames](Picture& into) { return frames.TakeScreenshot(into); });
  FrameTimes ownTimes;
  FrameTimes& times = settings.frameTimes ? *settings.frameTimes : ownTimes;
  const Clock::time_point loopStart = Clock::now();
  WindowPacer pacer(world, window, audio, o, settings, processStart, times);
  pacer.SetRenderer(&renderer);
  FrameLimits limits;
  limits.frames = o.frames;
  limits.seconds = o.seconds;
  if (o.fixedClock) limits.frameSeconds = 1.0 / o.fps;
  const long frame = settings.runFrames ? settings.runFrames(input, pacer, limits)
                                        : RunFrames(world, &input, pacer, limits);
  world.hooks().render = nullptr;
  if (settings.drawWorld) *settings.drawWorld = nullptr;
  SetScreenReadBack({});
  const double seconds = std::chrono::duration<double>(Clock::now() - loopStart).count();
  const RenderStats stats = renderer.Stats();
  Log::Info("window: ", frame, " frames in ", int(seconds * 1000 + 0.5), " ms (",
            int(frame / std::max(seconds, 1e-6) + 0.5), " fps); last frame ", stats.drawCalls, " draw calls (",
            stats.batches3d, " 3D batches, ", stats.uiDrawCalls, " 2D), ", stats.instances, " instances");
  LogFrameTimes(times, FrameCap(world, window, Unpaced(o)));
  LogHeap();
  if (!o.screenshot.empty() && !renderer.WritePng(o.screenshot)) return 1;
  return 0;
}

}  // namespace lb::app
