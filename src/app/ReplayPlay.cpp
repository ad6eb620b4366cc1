// The replay's world is built as the headless game builds its own (same mixer, physics, scene
// and event reporter), so both reach the same frames; the class-wide game state is reset first,
// as a new process would have it.
#include "app/ReplayPlay.h"

#include "app/AllComponents.h"
#include "app/GameWorld.h"
#include "app/NativeSetup.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayTap.h"
#include "backends/headless/ManualClock.h"
#include "backends/headless/MemoryPreferences.h"
#include "backends/headless/NullAudioDevice.h"
#include "game/DailyCourse.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/GameScene.h"
#include "app/ReplayPrefs.h"

#include <cinttypes>
#include <cstdio>

namespace lb::app {

void ReplayPlayback::Sample(long frame, InputState& state) {
  state.BeginFrame();
  if (std::size_t(frame) < replay_.frames.size()) ApplyFrame(replay_.frames[std::size_t(frame)], replay_.texts, state);
}

double ReplayPlayback::BeginFrame() {
  if (std::size_t(next_) >= replay_.frames.size()) return 0.0;
  const ReplayFrame& f = replay_.frames[std::size_t(next_++)];
  world_.SetScreenSize(f.screen);
  return f.dt;
}

namespace {

nlohmann::json ReplaySettings(const Replay& r) {
  nlohmann::json s = nlohmann::json::parse(r.settings, nullptr, false);
  return s.is_object() ? s : nlohmann::json::object();
}

}  // namespace

ReplayResult PlayReplay(const Replay& replay, EventSink* events, const std::function<void(World&)>& onFrame) {
  Marvolt::GameManager::isRestart = false;
  Marvolt::DailyRun::ResetSession();
  Marvolt::GameManager::SetGameCount(0);
  ReplayResult result;
  ReplayTap tap(events);
  std::unique_ptr<Mixer> mixer = MakeGameMixer(kHeadlessKeptSongBytes);
  std::unique_ptr<AudioDevice> device = std::make_unique<NullAudioDevice>(*mixer);
  MemoryPreferences prefs;
  LoadReplayPrefs(replay.prefs, prefs);
  ManualClock clock(replay.clockUtcTicks, replay.clockOffsetTicks);
  {
    std::unique_ptr<World> world = MakeGameWorld(GameAssetRoots(), replay.seed, *mixer);
    world->SetSettings(ReplaySettings(replay));
    world->SetClock(&clock);
    world->SetEventSink(&tap);
    RegisterAllComponents();
    Marvolt::InstallGameEventReporter(*world);
    world->SetSceneCheck("GameScene", Marvolt::CheckGameScene);
    world->SetPreferences(&prefs);
    world->hooks().sceneLoaded = [w = world.get()](const std::string& name) { w->Emit("scene", {{"name", name}}); };
    world->hooks().endOfFrame = [&device, &onFrame, w = world.get()](float dt) {
      device->EndFrame(dt);
      if (onFrame) onFrame(*w);
    };
    auto native = std::make_unique<NativeSetup>(true, std::filesystem::path(), [] { return nullptr; });
    // Only the game's own ways in: a file naming another scene plays nothing.
    const bool known = replay.firstScene == "GameScene" || replay.firstScene == "IntroScene";
    result.loaded = known && world->LoadSceneNow(replay.firstScene);
    if (result.loaded) {
      ReplayPlayback playback(replay, *world);
      FrameLimits limits;
      limits.frames = long(replay.frames.size());
      result.frames = RunFrames(*world, &playback, playback, limits);
      result.gameTime = world->time().time;
    }
    world->SetEventSink(nullptr);
    Marvolt::RemoveGameEventReporter();
    world.reset();
    native.reset();
  }
  device.reset();
  mixer.reset();
  result.reached = tap.outcome();
  result.song = tap.song();
  result.dailyDay = tap.dailyDay();
  if (!result.dailyDay.empty()) result.dailyBoard = Marvolt::DailyBoard(result.dailyDay, result.song);
  result.gameOvers = tap.gameOvers();
  result.lastGameOver = tap.lastGameOverTime();
  result.length = replay.Length();
  return result;
}

std::string ReplayLine(const ReplayResult& r) {
  char line[160];
  std::snprintf(line, sizeof line, "replay: score %d, length %.3f s, digest %016" PRIx64, r.reached.score, r.length,
                r.reached.digest);
  return line;
}

}  // namespace lb::app
