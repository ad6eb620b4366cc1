// Rasterising the game's own sprites: one drawing at the sizes the interface asks for, and the
// whole set at 256 px (what a screen load costs when nothing is cached).
#include "platform/Sprites.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_RasterizeSprite(benchmark::State& state, std::string name) {
  const int pixels = int(state.range(0));
  for (auto _ : state) {
    auto image = lb::RasterizeSprite(name, pixels);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK_CAPTURE(BM_RasterizeSprite, coin, std::string("coin"))
    ->Arg(64)
    ->Arg(256)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterizeSprite, icon_settings, std::string("icon_settings"))
    ->Arg(256)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterizeSprite, star, std::string("star"))->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterizeSprite, sunburst, std::string("sunburst"))->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterizeSprite, circle, std::string("circle"))->Arg(256)->Unit(benchmark::kMillisecond);

void BM_RasterizeEverySprite(benchmark::State& state) {
  const auto names = lb::SpriteNames();
  for (auto _ : state)
    for (std::string_view name : names) {
      auto image = lb::RasterizeSprite(name, 256);
      benchmark::DoNotOptimize(image);
    }
  state.counters["sprites"] = double(names.size());
}
BENCHMARK(BM_RasterizeEverySprite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
