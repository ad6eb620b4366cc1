// Render benchmarks. BM_GameFrame: whole frames (40 platforms, 300 walls in one batch, the
// player, coins, header text and a button) drawn and swapped at 540x960; reports fps and draw
// calls per frame. Software GL on 2 threads unless LIBGL_ALWAYS_SOFTWARE / LP_NUM_THREADS say
// otherwise. BM_BatchGameScene: the CPU side alone, grouping and packing the same submissions.
#include "XvfbDisplay.h"
#include "backends/gl/DemoScene.h"
#include "backends/gl/GlRenderer.h"
#include "backends/gl/InstanceBatcher.h"
#include "backends/sdl/SdlWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void BM_GameFrame(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("LP_NUM_THREADS", "2", 0);
  std::string why;
  if (!lb::test::EnsureDisplay(why)) {
    state.SkipWithError(("no X display: " + why).c_str());
    return;
  }
  lb::WindowConfig config;
  config.hidden = true;
  config.vsync = false;
  auto window = lb::SdlWindow::Create(config);
  auto renderer = window ? lb::GlRenderer::Create() : nullptr;
  if (!renderer) {
    state.SkipWithError("no OpenGL 3.3 core window");
    return;
  }
  {
    lb::DemoScene scene(*renderer);
    long frame = 0;
    for (auto _ : state) {
      scene.DrawFrame(window->DrawableSize(), float(frame++) / 60.0f);
      window->SwapBuffers();
    }
    lb::RenderStats s = renderer->Stats();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["batches_3d"] = s.batches3d;
    state.counters["instances"] = s.instances;
    state.counters["ui_quads"] = s.uiQuads;
  }
  renderer.reset();
}
BENCHMARK(BM_GameFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BatchGameScene(benchmark::State& state) {
  lb::InstanceBatcher batcher;
  const glm::mat4 m(1.0f);
  for (auto _ : state) {
    batcher.Clear();
    for (int i = 0; i < 40; ++i) batcher.Add(1, 1, m, {}, false);
    for (int i = 0; i < 300; ++i) batcher.Add(1, 2, m, glm::vec4(float(i) / 300.0f), true);
    for (int i = 0; i < 14; ++i) batcher.Add(2 + i % 2, 3, m, {}, false);
    batcher.Pack([](lb::MaterialId) { return lb::BatchMaterial{}; });
    benchmark::DoNotOptimize(batcher.Packed().data());
  }
}
BENCHMARK(BM_BatchGameScene);

}  // namespace

BENCHMARK_MAIN();
