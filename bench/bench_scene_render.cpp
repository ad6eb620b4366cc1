// SceneRenderer's CPU time per frame. GameScene: the real scene after a few seconds of
// autoplay (course segments, coins, the spectrum walls, the carousel and its camera).
// WallField: segments of 50 boxes under one parent each, as the spectrum walls are built.
#include "CountingRenderer.h"
#include "app/Autoplay.h"
#include "app/GameWorld.h"
#include "backends/mixer/Mixer.h"
#include "backends/headless/NullAudioDevice.h"
#include "backends/headless/MemoryPreferences.h"
#include "engine/SceneRenderer.h"
#include "app/AllComponents.h"
#include "game/GameEvents.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PhysicsComponents.h"
#include "platform/Presentation.h"

#include <benchmark/benchmark.h>

namespace {

// Read once, after the timing loop, so the counters describe the scene as it was last rendered and
// are not averages over the iterations.
void ReportCounts(benchmark::State& state, const lb::SceneRenderer& scene) {
  state.counters["renderers"] = double(scene.counts().renderers);
  state.counters["submitted"] = double(scene.counts().submitted);
  state.counters["cameras"] = double(scene.counts().cameras);
}

void BM_SceneRenderGameScene(benchmark::State& state) {
  lb::Log::SetLevel(lb::LogLevel::Warning);
  // Declared before the device and the world, which are both built on it, so it is destroyed after
  // them. The order of these locals matters for the same reason further down: the world goes
  // first, then the preferences and the device it points to.
  std::unique_ptr<lb::Mixer> mixer = lb::app::MakeGameMixer();
  lb::NullAudioDevice device(*mixer);
  lb::MemoryPreferences prefs;
  std::unique_ptr<lb::World> game = lb::app::MakeGameWorld(lb::app::GameAssetRoots(), 1, *mixer);
  lb::World& world = *game;
  world.SetPreferences(&prefs);
  world.hooks().endOfFrame = [&device](float dt) { device.EndFrame(dt); };
  lb::app::RegisterAllComponents();
  if (!world.LoadSceneNow("GameScene")) {
    state.SkipWithError("GameScene did not load");
    return;
  }
  lb::app::Autoplay autoplay(world, nullptr);
  lb::InputState input;
  // Play happens outside the timed loop. Afterwards the world no longer advances, so each
  // iteration renders the same state and the result holds no simulation cost.
  for (long frame = 0; frame < long(state.range(0)); ++frame) {
    autoplay.Sample(frame, input);
    world.RunFrame(input, 1.0 / 30.0);
  }
  lbtest::CountingRenderer renderer;
  renderer.countOnly = true;
  lb::SceneRenderer scene(renderer);
  for (auto _ : state) {
    renderer.BeginFrame({540, 960});
    scene.Render(world, {540, 960});
  }
  ReportCounts(state, scene);
  // The hook holds a reference to the local device, so it is dropped before the function's locals
  // start to be destroyed.
  world.hooks() = {};
}
// After 20 s of play at the headless 30 fps: several segments and wall segments are out.
BENCHMARK(BM_SceneRenderGameScene)->Arg(600)->Unit(benchmark::kMicrosecond);

// The argument is the number of segments: 4 gives 200 walls and 40 gives 2000. Everything is built
// before timing starts, and no world frame is run.
void BM_SceneRenderWallField(benchmark::State& state) {
  lb::World world;
  world.CreateGameObject("Camera")->AddComponent<lb::Camera>();
  for (int s = 0; s < int(state.range(0)); ++s) {
    lb::GameObject* segment = world.CreateGameObject("Segment");
    segment->transform()->SetLocalPosition({0.0f, 0.0f, 500.0f * float(s)});
    for (int w = 0; w < 50; ++w) {
      lb::GameObject* wall = world.CreateGameObject("Wall", segment->transform());
      // Odd walls stand on the right, even ones on the left. The integer division gives both walls
      // of a pair one height while depth keeps growing: walls 6 and 7 are both at 224, at depths
      // 60 and 70.
      wall->transform()->SetLocalPosition({w % 2 ? 200.0f : -200.0f, 200.0f + 8.0f * float(w / 2), 10.0f * float(w)});
      wall->transform()->SetLocalScale({4.0f + float(w), 6.0f, 8.0f});
      auto* r = wall->AddComponent<lb::MeshRenderer>();
      r->material = "course";
      r->color = {0.2f, 0.8f, 1.0f, 1.0f};
    }
  }
  lbtest::CountingRenderer renderer;
  renderer.countOnly = true;
  lb::SceneRenderer scene(renderer);
  for (auto _ : state) {
    renderer.BeginFrame({540, 960});
    scene.Render(world, {540, 960});
  }
  ReportCounts(state, scene);
  // A rate divides by elapsed time and the invert flag turns it over, leaving seconds per
  // renderer. For example, 200 renderers over 1000 iterations in 0.01 s give 0.01 / 200000, or 50
  // ns.
  state.counters["ns_per_renderer"] = benchmark::Counter(double(scene.counts().renderers) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A tenfold step in size shows whether the cost per renderer stays flat as the scene grows.
BENCHMARK(BM_SceneRenderWallField)->Arg(4)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
