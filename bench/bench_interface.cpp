// The interface layer per frame: a canvas with rows of buttons (image + label + icon), N
// elements in all, drawn to the null renderer, a tap routed through it, and ScreenRect of the
// deepest element. Drawing and a tap walk the whole tree; ScreenRect walks one branch.
#include "backends/headless/NullRenderer.h"
#include "platform/Interface.h"
#include "platform/World.h"

#include <benchmark/benchmark.h>

namespace {

// Rows of three-element buttons under panels, until about `elements` objects exist.
lb::GameObject* BuildScreen(lb::World& world, int elements) {
  lb::GameObject* canvas = world.CreateGameObject("Canvas");
  canvas->AddComponent<lb::Canvas>();
  lb::GameObject* deepest = canvas;
  for (int made = 0, row = 0; made < elements; ++row) {
    lb::GameObject* panel = world.CreateGameObject("Panel", canvas->transform());
    panel->AddComponent<lb::RectTransform>()->sizeDelta = {1000.0f, 150.0f};
    panel->transform()->SetLocalPosition({0.0f, 900.0f - 160.0f * float(row % 12), 0.0f});
    panel->AddComponent<lb::Image>()->cornerRadius = 20.0f;
    ++made;
    for (int b = 0; b < 4 && made < elements; ++b, made += 3) {
      lb::GameObject* button = world.CreateGameObject("Button", panel->transform());
      auto* rt = button->AddComponent<lb::RectTransform>();
      rt->sizeDelta = {220.0f, 120.0f};
      button->transform()->SetLocalPosition({-375.0f + 250.0f * float(b), 0.0f, 0.0f});
      button->AddComponent<lb::Image>()->cornerRadius = 24.0f;
      button->AddComponent<lb::Button>();
      lb::GameObject* label = world.CreateGameObject("Label", button->transform());
      label->AddComponent<lb::Text>()->text = "PLAY";
      lb::GameObject* icon = world.CreateGameObject("Icon", button->transform());
      icon->AddComponent<lb::RectTransform>()->sizeDelta = {60.0f, 60.0f};
      icon->AddComponent<lb::Image>();
      deepest = icon;
    }
  }
  return deepest;
}

void BM_Draw(benchmark::State& state) {
  lb::World world;
  BuildScreen(world, int(state.range(0)));
  lb::NullRenderer renderer;
  for (auto _ : state) world.interface().Draw(renderer);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RouteTap(benchmark::State& state) {
  lb::World world;
  BuildScreen(world, int(state.range(0)));
  lb::InputState down, up;
  down.pointerDown = down.pointerHeld = true;
  down.pointerPosition = up.pointerPosition = {200.0f, 300.0f};
  up.pointerUp = true;
  // A press and a release per iteration: two hit tests over the whole tree.
  for (auto _ : state) {
    world.interface().RoutePointer(down);
    world.interface().RoutePointer(up);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScreenRect(benchmark::State& state) {
  lb::World world;
  const lb::GameObject* deepest = BuildScreen(world, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(world.interface().ScreenRect(*deepest));
}

BENCHMARK(BM_Draw)->Arg(100)->Arg(1000);
BENCHMARK(BM_RouteTap)->Arg(100)->Arg(1000);
BENCHMARK(BM_ScreenRect)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
