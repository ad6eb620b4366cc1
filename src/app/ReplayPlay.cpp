// The replay's world is built as the headless game builds its own (same mixer, physics, scene
// and event reporter), so both reach the same frames; the class-wide game state is reset first,
// as a new process would have it.
#include "app/ReplayPlay.h"

#include "app/AllComponents.h"
#include "app/GameWorld.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayPrefs.h"
#include "backends/headless/NullAudioDevice.h"
#include "course/PlaneManager.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/GameScene.h"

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

ReplayStage::ReplayStage(const Replay& replay, Audio& audio, EventSink* events, std::function<void(float)> endOfFrame)
    : replay_(replay), tap_(events), clock_(replay.clockUtcTicks, replay.clockOffsetTicks) {
  Marvolt::GameManager::isRestart = false;
  Marvolt::GameManager::SetGameCount(0);
  Marvolt::PlaneManager::SetCoursesLaid(0);
  LoadReplayPrefs(replay.prefs, prefs_);
  world_ = MakeGameWorld(GameAssetRoots(), replay.seed, audio);
  world_->SetSettings(ReplaySettings(replay));
  world_->SetClock(&clock_);
  world_->SetEventSink(&tap_);
  RegisterAllComponents();
  Marvolt::InstallGameEventReporter(*world_);
  world_->SetSceneCheck("GameScene", Marvolt::CheckGameScene);
  world_->SetPreferences(&prefs_);
  world_->hooks().sceneLoaded = [w = world_.get()](const std::string& name) { w->Emit("scene", {{"name", name}}); };
  world_->hooks().endOfFrame = std::move(endOfFrame);
  native_ = std::make_unique<NativeSetup>(true, std::filesystem::path(), [] { return nullptr; });
  // Only the game's own ways in: a file naming another scene plays nothing.
  const bool known = replay.firstScene == "GameScene" || replay.firstScene == "IntroScene";
  loaded_ = known && world_->LoadSceneNow(replay.firstScene);
  playback_ = std::make_unique<ReplayPlayback>(replay, *world_);
}

ReplayStage::~ReplayStage() {
  world_->SetEventSink(nullptr);
  Marvolt::RemoveGameEventReporter();
  playback_.reset();
  world_.reset();
  native_.reset();
}

bool ReplayStage::Done() const {
  return !loaded_ || quit_ || std::size_t(frame_) >= replay_.frames.size() || world_->quitRequested();
}

double ReplayStage::NextFrameSeconds() const { return Done() ? 0.0 : replay_.frames[std::size_t(frame_)].dt; }

// As the shared loop runs a frame (app/FrameDriver.cpp), on the replay's own input and clock.
void ReplayStage::Step() {
  if (Done()) return;
  const double delta = playback_->BeginFrame();
  playback_->SampleAt(frame_, world_->UnscaledTimeOfNextFrame(delta), input_);
  if (input_.quitRequested) {
    quit_ = true;
    return;
  }
  world_->RunFrame(input_, delta);
  ++frame_;
}

ReplayResult PlayReplay(const Replay& replay, EventSink* events) {
  ReplayResult result;
  std::unique_ptr<Mixer> mixer = MakeGameMixer(kHeadlessKeptSongBytes);
  std::unique_ptr<AudioDevice> device = std::make_unique<NullAudioDevice>(*mixer);
  {
    ReplayStage stage(replay, *mixer, events, [&device](float dt) { device->EndFrame(dt); });
    result.loaded = stage.loaded();
    while (!stage.Done()) stage.Step();
    result.frames = stage.frame();
    result.gameTime = stage.world().time().time;
    result.reached = stage.tap().outcome();
    result.song = stage.tap().song();
    result.gameOvers = stage.tap().gameOvers();
    result.lastGameOver = stage.tap().lastGameOverTime();
  }
  device.reset();
  mixer.reset();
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
