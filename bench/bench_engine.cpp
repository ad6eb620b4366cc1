// Engine overhead: a scene of many objects, each with one component whose Update does a
// trivial step and one routine that waits a frame, forever. Reports time per frame and per object.
// Beside it, what one routine resume costs: the same objects with only a routine each, against
// the same objects without one (the difference is the resumes), and a bare C++20 coroutine
// resumed by hand, the floor any scheduler sits on.
#include "platform/GameObject.h"
#include "platform/World.h"

#include <benchmark/benchmark.h>

#include <coroutine>
#include <vector>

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
  state.counters["ns_per_object"] = benchmark::Counter(double(objects) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Waiter : public lb::Component {
  LB_COMPONENT(Waiter)
public:
  int ticks = 0;
  lb::Routine Tick() {
    for (;;) {
      ++ticks;
      co_await lb::NextFrame{};
    }
  }
};

/// Frames of `objects` objects, each with a routine waiting a frame (range(1) = 1) or none.
void BM_RoutineFrame(benchmark::State& state) {
  const int objects = int(state.range(0));
  const bool routines = state.range(1) != 0;
  lb::World world;
  for (int i = 0; i < objects; ++i) {
    auto* w = world.CreateGameObject("Waiter")->AddComponent<Waiter>();
    if (routines) w->StartRoutine(w->Tick());
  }
  lb::InputState input;
  world.RunFrame(input, 1.0 / 30.0);
  for (auto _ : state) world.RunFrame(input, 1.0 / 30.0);
  state.counters["ns_per_object"] = benchmark::Counter(double(objects) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineFrame)
    ->ArgNames({"objects", "routines"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

/// The smallest coroutine there is: it counts and suspends, forever.
struct BareTask {
  struct promise_type {
    BareTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> handle;
};

BareTask Counting(int& ticks) {
  for (;;) {
    ++ticks;
    co_await std::suspend_always{};
  }
}

/// 10000 bare coroutines resumed by hand from a list, as a scheduler would walk its queue.
void BM_BareCoroutineResume(benchmark::State& state) {
  const int count = int(state.range(0));
  std::vector<int> ticks(std::size_t(count), 0);
  std::vector<std::coroutine_handle<>> handles;
  for (int i = 0; i < count; ++i) handles.push_back(Counting(ticks[std::size_t(i)]).handle);
  for (auto _ : state)
    for (auto h : handles) h.resume();
  benchmark::DoNotOptimize(ticks.data());
  for (auto h : handles) h.destroy();
  state.counters["ns_per_resume"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareCoroutineResume)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
