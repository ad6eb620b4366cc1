// What one frame of the game scene costs: the world set up as the headless game sets it up
// (Bullet, our mixer on its null device with mixing and spectrum, preferences in memory), the
// built-in player playing at 30 fps. After a warm-up, each frame's thread CPU time is taken,
// split into the physics phase (FixedUpdate, sync, Bullet step, contact callbacks) and the rest,
// and on request the built-in player's decisions (its ray casts) and the audio pull on their own.
// Variants: the scene as it is (spectrum walls on) and with enableMovingWall turned off. A third
// benchmark plays one run for half an hour at one fixed difficulty tier (the hardest) and
// compares the frame cost at minute 1 with minute 30: what piles up over a run shows there.
#include "app/Autoplay.h"
#include "app/GameWorld.h"
#include "backends/mixer/Mixer.h"
#include "backends/headless/NullAudioDevice.h"
#include "backends/headless/MemoryPreferences.h"
#include "app/AllComponents.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "platform/Log.h"
#include "platform/PhysicsComponents.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace lb;

constexpr double kFps = 30.0;
constexpr long kWarmupFrames = 900;
constexpr long kDefaultMeasuredFrames = 9000;

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The thread CPU clock is a system call here (about a microsecond): the split by the built-in
// player and the audio pull is taken only on request (LB_BENCH_GAME_DETAIL=1).
bool Detail() {
  const char* env = std::getenv("LB_BENCH_GAME_DETAIL");
  return env && *env == '1';
}

long MeasuredFrames() {
  const char* env = std::getenv("LB_BENCH_GAME_FRAMES");
  const long n = env ? std::atol(env) : 0;
  return n > 0 ? n : kDefaultMeasuredFrames;
}

/// Sets enableMovingWall on every GameManager in a scene file's object tree.
void SetMovingWalls(nlohmann::json& object, bool enabled) {
  if (auto c = object.find("components"); c != object.end() && c->is_array())
    for (auto& component : *c)
      if (component.value("type", "") == "GameManager") component["enableMovingWall"] = enabled;
  for (const char* key : {"children", "objects"})
    if (auto k = object.find(key); k != object.end() && k->is_array())
      for (auto& child : *k) SetMovingWalls(child, enabled);
}

/// Keeps only the last tier of every DifficultyCurve, from the run's start on.
void FixHardestTier(nlohmann::json& object) {
  if (auto c = object.find("components"); c != object.end() && c->is_array())
    for (auto& component : *c)
      if (component.value("type", "") == "DifficultyCurve" && component.contains("tiers") &&
          component["tiers"].is_array() && !component["tiers"].empty()) {
        nlohmann::json last = component["tiers"].back();
        last["startTime"] = 0.0;
        component["tiers"] = nlohmann::json::array({last});
      }
  for (const char* key : {"children", "objects"})
    if (auto k = object.find(key); k != object.end() && k->is_array())
      for (auto& child : *k) FixHardestTier(child);
}

/// The game scene written into a private asset folder searched first, so a reload of the scene
/// (a restart) finds the same variant.
fs::path WriteSceneVariant(bool walls, bool hardestTierOnly = false) {
  const fs::path dir = fs::temp_directory_path() / ("lb-bench-game-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ifstream in(fs::path(LB_ASSET_DIR) / "scenes" / "GameScene.json");
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, false, true);
  if (scene.is_discarded()) return dir;
  auto apply = [&](nlohmann::json& o) {
    SetMovingWalls(o, walls);
    if (hardestTierOnly) FixHardestTier(o);
  };
  if (scene.is_array())
    for (auto& o : scene) apply(o);
  else apply(scene);
  std::ofstream(dir / "scenes" / "GameScene.json") << scene.dump();
  return dir;
}

/// One headless game, set up the way the game program sets up a headless run.
struct Session {
  fs::path sceneDir;
  std::unique_ptr<Mixer> mixer;
  std::unique_ptr<NullAudioDevice> device;
  MemoryPreferences prefs;
  std::unique_ptr<World> world;
  std::unique_ptr<app::Autoplay> autoplay;
  InputState input;
  long frame = 0;
  bool detail = Detail();
  double audioTime = 0.0;

  explicit Session(bool walls, bool hardestTierOnly = false) : sceneDir(WriteSceneVariant(walls, hardestTierOnly)) {
    mixer = app::MakeGameMixer();
    device = std::make_unique<NullAudioDevice>(*mixer);
    std::vector<fs::path> roots = app::GameAssetRoots();
    roots.insert(roots.begin(), sceneDir);
    world = app::MakeGameWorld(std::move(roots), 1, *mixer);
    world->SetPreferences(&prefs);
    world->hooks().endOfFrame = [this](float dt) {
      const double t0 = detail ? ThreadSeconds() : 0.0;
      device->EndFrame(dt);
      if (detail) audioTime = ThreadSeconds() - t0;
    };
    lb::app::RegisterAllComponents();
    Marvolt::InstallGameEventReporter(*world);
    autoplay = std::make_unique<app::Autoplay>(*world, nullptr);
  }
  ~Session() {
    world.reset();
    Marvolt::RemoveGameEventReporter();
    device.reset();
    mixer.reset();
    std::error_code ec;
    fs::remove_all(sceneDir, ec);
  }
  bool Load() { return world->LoadSceneNow("GameScene"); }
  /// One frame; returns the thread CPU seconds the built-in player took to decide (detail only).
  double Frame() {
    const double t0 = detail ? ThreadSeconds() : 0.0;
    autoplay->Sample(frame++, input);
    const double player = detail ? ThreadSeconds() - t0 : 0.0;
    world->RunFrame(input, 1.0 / kFps);
    return player;
  }
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  const auto k = std::size_t(q * double(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
  return v[k];
}

double Mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return v.empty() ? 0.0 : s / double(v.size());
}

void BM_GameFrame(benchmark::State& state) {
  const bool walls = state.range(0) != 0;
  Log::SetLevel(LogLevel::Warning);
  const long frames = MeasuredFrames();
  for (auto _ : state) {
    Session s(walls);
    if (!s.Load()) {
      state.SkipWithError("the game scene could not be loaded");
      return;
    }
    double physicsStart = 0.0, physicsTime = 0.0;
    s.world->hooks().fixedPhase = [&](bool begin) {
      const double now = ThreadSeconds();
      if (begin) physicsStart = now;
      else physicsTime = now - physicsStart;
    };
    for (long i = 0; i < kWarmupFrames; ++i) s.Frame();
    std::vector<double> total, physics, rest, player, audio;
    total.reserve(std::size_t(frames));
    physics.reserve(std::size_t(frames));
    rest.reserve(std::size_t(frames));
    long playing = 0;
    for (long i = 0; i < frames; ++i) {
      physicsTime = 0.0;
      s.audioTime = 0.0;
      const double t0 = ThreadSeconds();
      player.push_back(s.Frame() * 1e6);
      const double t = ThreadSeconds() - t0;
      audio.push_back(s.audioTime * 1e6);
      total.push_back(t * 1e6);
      physics.push_back(physicsTime * 1e6);
      rest.push_back((t - physicsTime) * 1e6);
      const Marvolt::GameManager* gm = Marvolt::GameManager::Instance();
      playing += gm && gm->gameState() == Marvolt::GameState::Playing;
    }
    state.SetIterationTime(Mean(total) * 1e-6);
    state.counters["median_us"] = Percentile(total, 0.5);
    state.counters["p99_us"] = Percentile(total, 0.99);
    state.counters["mean_us"] = Mean(total);
    state.counters["physics_median_us"] = Percentile(physics, 0.5);
    state.counters["physics_mean_us"] = Mean(physics);
    state.counters["rest_median_us"] = Percentile(rest, 0.5);
    state.counters["rest_mean_us"] = Mean(rest);
    if (s.detail) {
      state.counters["player_mean_us"] = Mean(player);
      state.counters["audio_mean_us"] = Mean(audio);
    }
    state.counters["playing"] = double(playing) / double(frames);
    state.counters["objects"] = double(s.world->ObjectCount());
  }
}

// Minute 1 against minute 30 of one run at one tier: the median and mean thread CPU time of the
// 900 frames (30 s) from each mark on; a ratio near 1 says nothing piles up over a run.
void BM_FrameCostOverRun(benchmark::State& state) {
  Log::SetLevel(LogLevel::Warning);
  constexpr long kWindow = 900;
  const long marks[2] = {long(60 * kFps), long(1800 * kFps)};
  for (auto _ : state) {
    Session s(true, true);
    if (!s.Load()) {
      state.SkipWithError("the game scene could not be loaded");
      return;
    }
    std::vector<double> window[2];
    long runs = 0, runStart = 0;
    Marvolt::GameState last = Marvolt::GameState::Prepare;
    for (long frame = 0, m = 0; m < 2; ++frame) {
      const bool measured = frame >= marks[m];
      const double t0 = measured ? ThreadSeconds() : 0.0;
      s.Frame();
      if (measured) window[m].push_back((ThreadSeconds() - t0) * 1e6);
      if (const auto* gm = Marvolt::GameManager::Instance()) {
        if (gm->gameState() == Marvolt::GameState::Playing && last == Marvolt::GameState::Prepare) {
          ++runs;
          runStart = frame;
        }
        last = gm->gameState();
      }
      if (measured && long(window[m].size()) == kWindow) {
        const char* name = m == 0 ? "minute1" : "minute30";
        state.counters[std::string(name) + "_median_us"] = Percentile(window[m], 0.5);
        state.counters[std::string(name) + "_mean_us"] = Mean(window[m]);
        state.counters[std::string(name) + "_objects"] = double(s.world->ObjectCount());
        state.counters[std::string(name) + "_run_s"] = double(marks[m] - runStart) / kFps;
        ++m;
      }
    }
    state.SetIterationTime(Mean(window[1]) * 1e-6);
    state.counters["median_ratio"] = Percentile(window[1], 0.5) / Percentile(window[0], 0.5);
    state.counters["mean_ratio"] = Mean(window[1]) / Mean(window[0]);
    // More than one run means the player died; the *_run_s figures say how far into its run
    // each window then started.
    state.counters["runs"] = double(runs);
  }
}

}  // namespace

// One long measured session per variant: the figures are per frame, from thousands of frames.
BENCHMARK(BM_GameFrame)
    ->ArgName("walls")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCostOverRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
