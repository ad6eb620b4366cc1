// lb_render_game: the real game scene drawn by SceneRenderer in a 540x960 window with vsync off,
// played by the built-in player, to measure how fast the course draws (under llvmpipe too).
//   lb_render_game [--frames N] [--warmup N] [--fps N] [--seed N] [--scene NAME] [--screenshot FILE]
//                  [--shots DIR --shot-every N] [--events FILE] [--hidden]
// The world runs on a fixed clock (1/60 s, --fps) so every run plays the same course; fps is what the
// machine managed for world, drawing and presenting together over the measured frames.
#include "app/Autoplay.h"
#include "backends/bullet/BulletPhysicsWorld.h"
#include "backends/gl/GlRenderer.h"
#include "backends/headless/JsonLinesSink.h"
#include "backends/mixer/Mixer.h"
#include "backends/mixer/NullAudioDevice.h"
#include "backends/sdl/SdlWindow.h"
#include "backends/sqlite/MemoryPreferences.h"
#include "engine/SceneRenderer.h"
#include "game/GameEvents.h"
#include "platform/Log.h"
#include "platform/PhysicsComponents.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef LB_ASSET_DIR
#define LB_ASSET_DIR "assets"
#endif
#ifndef LB_GENERATED_ASSET_DIR
#define LB_GENERATED_ASSET_DIR "assets"
#endif

namespace {

struct Options {
  long frames = 600;
  long warmup = 120;
  double fps = 60.0;  // of the game clock, not of the drawing
  uint64_t seed = 1;
  std::string scene = "GameScene";
  std::string screenshot;
  std::string shots;
  std::string events;
  long shotEvery = 0;
  bool hidden = false;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--frames" && hasValue) o.frames = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--warmup" && hasValue) o.warmup = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--fps" && hasValue) o.fps = std::strtod(argv[++i], nullptr);
    else if (a == "--seed" && hasValue) o.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--scene" && hasValue) o.scene = argv[++i];
    else if (a == "--screenshot" && hasValue) o.screenshot = argv[++i];
    else if (a == "--shots" && hasValue) o.shots = argv[++i];
    else if (a == "--shot-every" && hasValue) o.shotEvery = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--events" && hasValue) o.events = argv[++i];
    else if (a == "--hidden") o.hidden = true;
    else return false;
  }
  return o.frames > 0 && o.warmup >= 0 && o.fps > 0.0;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

/// Totals over the measured frames.
struct Measure {
  long frames = 0;
  double world = 0, submit = 0, present = 0;
  long long drawCalls = 0, batches = 0, instances = 0, triangles = 0;
};

void Report(const Measure& m, double wall) {
  const double n = double(std::max(m.frames, 1L));
  std::printf("frames: %ld in %.3f s: %.1f fps\n", m.frames, wall, double(m.frames) / wall);
  std::printf("per frame: world %.3f ms, scene submit %.3f ms, draw+present %.3f ms\n", 1e3 * m.world / n,
              1e3 * m.submit / n, 1e3 * m.present / n);
  std::printf("per frame: %.1f draw calls, %.1f 3D batches, %.1f instances, %.0f triangles\n",
              double(m.drawCalls) / n, double(m.batches) / n, double(m.instances) / n, double(m.triangles) / n);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    lb::Log::Error("usage: lb_render_game [--frames N] [--warmup N] [--fps N] [--seed N] [--scene NAME] "
                   "[--screenshot FILE] [--shots DIR --shot-every N] [--events FILE] [--hidden]");
    return 2;
  }
  lb::WindowConfig wc;
  wc.title = "Lanebeat render measure";
  wc.vsync = false;
  wc.resizable = false;
  wc.hidden = o.hidden;
  auto window = lb::SdlWindow::Create(wc);
  if (!window) return 1;
  auto renderer = lb::GlRenderer::Create();
  if (!renderer) return 1;

  int status = 0;
  {
    // The same backends as a headless run of the game: our mixer on the null device (so the
    // walls follow a real spectrum), Bullet, preferences that touch no disk.
    lb::MixerConfig mixerConfig;
    mixerConfig.resourceRoots = {std::filesystem::path(LB_GENERATED_ASSET_DIR) / "resources",
                                 std::filesystem::path(LB_ASSET_DIR) / "resources"};
    lb::Mixer mixer(mixerConfig);
    lb::NullAudioDevice device(mixer);
    lb::MemoryPreferences prefs;
    lb::WorldConfig config;
    config.assetRoots = {LB_GENERATED_ASSET_DIR, LB_ASSET_DIR};
    config.seed = o.seed;
    lb::World world(config);
    world.physics().SetBackend(lb::CreateBulletPhysicsWorld());
    world.physics().backend().SetGravity({0.0f, -9.81f, 0.0f});
    world.SetAudio(&mixer);
    world.SetPreferences(&prefs);
    world.hooks().endOfFrame = [&device](float dt) { device.EndFrame(dt); };
    Marvolt::RegisterGameComponents();
    std::unique_ptr<lb::JsonLinesSink> events = o.events.empty() ? nullptr : lb::JsonLinesSink::Open(o.events);
    if (events) world.SetEventSink(events.get());

    lb::SceneRenderer scene(*renderer);
    Measure m;
    world.hooks().render = [&] {
      const auto t0 = Clock::now();
      renderer->BeginFrame(window->DrawableSize());
      scene.Render(world, window->DrawableSize());
      m.submit += Seconds(Clock::now() - t0);
    };
    if (!world.LoadSceneNow(o.scene)) {
      lb::Log::Error("the scene ", o.scene, " could not be loaded");
      status = 1;
    } else {
      lb::app::Autoplay autoplay(world, nullptr, glm::vec2(window->DrawableSize()));
      lb::InputState input, windowInput;
      Clock::time_point measureStart = Clock::now();
      for (long frame = 0; frame < o.warmup + o.frames; ++frame) {
        if (frame == o.warmup) {
          m = {};
          measureStart = Clock::now();
        }
        // The window's own pointer must not mix into the built-in player's taps (a pointer that
        // moved between press and release reads as a drag of the carousel).
        window->Poll(windowInput);
        if (windowInput.quitRequested) break;
        autoplay.Sample(frame, input);
        const auto t0 = Clock::now();
        const double submitBefore = m.submit;
        world.RunFrame(input, 1.0 / o.fps);
        const auto t1 = Clock::now();
        renderer->EndFrame();
        window->SwapBuffers();
        const auto t2 = Clock::now();
        m.world += Seconds(t1 - t0) - (m.submit - submitBefore);
        m.present += Seconds(t2 - t1);
        const lb::RenderStats s = renderer->Stats();
        ++m.frames;
        m.drawCalls += s.drawCalls;
        m.batches += s.batches3d;
        m.instances += s.instances;
        m.triangles += s.triangles;
        if (!o.shots.empty() && o.shotEvery > 0 && frame % o.shotEvery == 0)
          renderer->WritePng(std::filesystem::path(o.shots) / ("frame" + std::to_string(frame) + ".png"));
      }
      Report(m, Seconds(Clock::now() - measureStart));
      if (!o.screenshot.empty() && !renderer->WritePng(o.screenshot)) status = 1;
    }
    world.hooks() = {};
    world.SetEventSink(nullptr);
  }
  renderer.reset();  // the GL objects go while the context still exists
  return status;
}
