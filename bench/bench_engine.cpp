// Engine overhead: a scene of many objects, each with one component whose Update does a
// trivial step and one routine that waits a frame, forever. Reports time per frame and per object.
// Beside it, what one routine resume costs: the routine phase the world runs each frame, with 1
// to 10000 routines waiting for the next frame, against bare C++20 coroutines resumed from a
// list of handles, the floor any scheduler sits on; and whole frames with and without routines.
// Then the scene's own lookups: GetComponent on an object of several components (found last,
// and not found), one copy of a tree of objects whose components point at each other, and one
// event emitted to a sink that takes it or one that takes none (no line is then built).
#include "engine/RoutineScheduler.h"
#include "platform/EventStream.h"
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
    ->ArgsProduct({{1, 64, 1024, 10000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

/// What a frame pays for `count` routines waiting for the next frame: the routine phase as
/// World::UpdatePhase runs it (the update-phase mark, then the frame phase) and nothing else.
/// The scheduler is the world's own class, driven directly because the world keeps its own
/// private; it goes before the world (declared after it), as the world's goes before its objects.
/// The routines start after all objects exist, so their frames lie together in memory as the
/// bare coroutines' below do.
void BM_RoutineResume(benchmark::State& state) {
  const int count = int(state.range(0));
  lb::World world;
  std::vector<Waiter*> waiters;
  for (int i = 0; i < count; ++i) waiters.push_back(world.CreateGameObject("Waiter")->AddComponent<Waiter>());
  lb::RoutineScheduler routines(world);
  for (Waiter* w : waiters) routines.Start(w, w->Tick());
  for (auto _ : state) {
    routines.BeginUpdatePhase();
    routines.RunFramePhase();
  }
  if (waiters.back()->ticks != 1 + int(state.iterations())) state.SkipWithError("a routine missed a frame");
  state.counters["ns_per_resume"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->RangeMultiplier(64)->Range(1, 1024)->Arg(10000);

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

/// The routine's body without the scheduler: it counts on its component and suspends, forever.
BareTask Counting(Waiter& w) {
  for (;;) {
    ++w.ticks;
    co_await std::suspend_always{};
  }
}

/// `count` bare coroutines resumed from a list of handles, as a scheduler walks its queue. Each
/// resume is an indirect call the compiler cannot see through and writes a counter on a real
/// component, made as the routine benchmark makes them: the same memory a routine's body touches.
void BM_BareCoroutineResume(benchmark::State& state) {
  const int count = int(state.range(0));
  lb::World world;
  std::vector<Waiter*> waiters;
  for (int i = 0; i < count; ++i) waiters.push_back(world.CreateGameObject("Waiter")->AddComponent<Waiter>());
  std::vector<std::coroutine_handle<>> handles;
  for (Waiter* w : waiters) handles.push_back(Counting(*w).handle);
  for (auto _ : state) {
    for (auto h : handles) h.resume();
    benchmark::ClobberMemory();
  }
  if (waiters.back()->ticks != int(state.iterations())) state.SkipWithError("a coroutine missed a resume");
  for (auto h : handles) h.destroy();
  state.counters["ns_per_resume"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareCoroutineResume)->RangeMultiplier(64)->Range(1, 1024)->Arg(10000);

}  // namespace

template <int N>
class Part : public lb::Component {
  LB_COMPONENT(Part)
public:
  lb::Ref<lb::GameObject> root;
  lb::Ref<lb::Component> peer;
  float weight = 1.0f;
  static void Fields(lb::FieldList<Part>& f) { f("root", &Part::root)("peer", &Part::peer)("weight", &Part::weight); }
};
class Absent : public lb::Component {
  LB_COMPONENT(Absent)
};

void BM_GetComponent(benchmark::State& state) {
  lb::World world;
  lb::GameObject* o = world.CreateGameObject("Parts");
  o->AddComponent<Part<0>>();
  o->AddComponent<Part<1>>();
  o->AddComponent<Part<2>>();
  o->AddComponent<Part<3>>();
  o->AddComponent<Part<4>>();
  o->AddComponent<Part<5>>();
  const bool found = state.range(0) != 0;
  for (auto _ : state) {
    if (found) benchmark::DoNotOptimize(o->GetComponent<Part<5>>());
    else benchmark::DoNotOptimize(o->GetComponent<Absent>());
  }
}
BENCHMARK(BM_GetComponent)->ArgName("found")->Arg(1)->Arg(0);

void BM_InstantiateTree(benchmark::State& state) {
  lb::World world;
  lb::GameObject* original = world.CreateGameObject("Tree");
  for (int i = 0; i < int(state.range(0)); ++i) {
    lb::GameObject* child = world.CreateGameObject("Leaf", original->transform());
    auto* a = child->AddComponent<Part<0>>();
    auto* b = child->AddComponent<Part<1>>();
    a->root = original;
    a->peer = b;
    b->root = original;
    b->peer = a;
  }
  lb::InputState input;
  for (auto _ : state) {
    lb::GameObject* copy = world.Instantiate(original);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    // The frame's end clears what the copy left in the world's lists.
    world.DestroyImmediate(copy);
    world.RunFrame(input, 1.0 / 30.0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InstantiateTree)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

class CountingSink final : public lb::EventSink {
public:
  explicit CountingSink(bool wants) : wants_(wants) {}
  void Write(const nlohmann::ordered_json& line) override { lines += line.size(); }
  bool Wants(std::string_view) const override { return wants_; }
  std::size_t lines = 0;

private:
  bool wants_;
};

void BM_EmitEvent(benchmark::State& state) {
  lb::World world;
  CountingSink sink(state.range(0) != 0);
  world.SetEventSink(&sink);
  for (auto _ : state) {
    if (world.WantsEvent("walls")) world.Emit("walls", {{"bass", 123.5}, {"count", 4}});
  }
  benchmark::DoNotOptimize(sink.lines);
}
BENCHMARK(BM_EmitEvent)->ArgName("taken")->Arg(1)->Arg(0);

BENCHMARK_MAIN();
