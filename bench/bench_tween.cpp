// The tweening facility's cost per frame: N objects under one parent, each with a move and a
// scale running (restarted as they end), compared with N idle objects.
#include "platform/GameObject.h"
#include "platform/Tween.h"
#include "platform/World.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void Frames(benchmark::State& state, bool tweening) {
  lb::World world;
  lb::InputState input;
  lb::GameObject* parent = world.CreateGameObject("Canvas");
  std::vector<lb::GameObject*> objects;
  for (int i = 0; i < state.range(0); ++i) objects.push_back(world.CreateGameObject("O", parent->transform()));
  world.RunFrame(input, 1.0 / 60.0);
  int frame = 0;
  for (auto _ : state) {
    if (tweening && frame % 30 == 0) {
      // New tweens every half second replace the running ones, as a repeating slide does.
      const float x = float(frame % 60);
      for (lb::GameObject* o : objects) {
        lb::Tween::MoveTo(*o, {x, 100.0f, 0.0f}, 0.6f);
        lb::Tween::ScaleTo(*o, {1.05f, 1.05f, 1.0f}, 0.55f);
      }
    }
    world.RunFrame(input, 1.0 / 60.0);
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FrameTweening(benchmark::State& state) { Frames(state, true); }
void BM_FrameIdle(benchmark::State& state) { Frames(state, false); }

BENCHMARK(BM_FrameTweening)->Arg(100)->Arg(1000);
BENCHMARK(BM_FrameIdle)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
