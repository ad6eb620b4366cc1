// Engine overhead: a scene of many objects, each with one component whose Update does a
// trivial step and one routine that waits a frame, forever. Reports time per frame and per object.
#include "platform/GameObject.h"
#include "platform/World.h"

#include <benchmark/benchmark.h>

namespace {

class Spinner : public lb::Component {
  LB_COMPONENT(Spinner)
public:
  float angle = 0.0f;
  int ticks = 0;
  void Update() override { angle += 1.5f * Time().deltaTime; }
  lb::Routine Tick() {
    for (;;) {
      ++ticks;
      co_await lb::NextFrame{};
    }
  }
};

void BM_EngineFrame(benchmark::State& state) {
  const int objects = int(state.range(0));
  lb::World world;
  for (int i = 0; i < objects; ++i) {
    auto* s = world.CreateGameObject("Spinner")->AddComponent<Spinner>();
    s->StartRoutine(s->Tick());
  }
  lb::InputState input;
  world.RunFrame(input, 1.0 / 30.0);  // the Starts
  for (auto _ : state) world.RunFrame(input, 1.0 / 30.0);
  state.counters["ns_per_object"] =
      benchmark::Counter(double(objects) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
