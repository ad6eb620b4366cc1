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
#include "audio/SongLibrary.h"
#include "backends/headless/SilentSongDecoder.h"
#include "platform/SongAnalysis.h"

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
  device_.Take(f.audio);
  return f.dt;
}

namespace {

nlohmann::json ReplaySettings(const Replay& r) {
  nlohmann::json s = nlohmann::json::parse(r.settings, nullptr, false);
  return s.is_object() ? s : nlohmann::json::object();
}

bool IsSongHash(const std::string& hash) {
  return hash.size() == 64 && hash.find_first_not_of("0123456789abcdef") == std::string::npos;
}

/// The imported song a replay carries, installed as the game's library and decoder while it
/// plays: known by its analysis, heard as silence of its length under the file the session named.
/// Nothing is installed for a replay of built-in songs alone.
class ReplaySong {
public:
  ReplaySong() : library_(Marvolt::CurrentSongLibrary()), decoder_(CurrentSongDecoder()) {}
  ~ReplaySong() {
    Marvolt::SetSongLibrary(library_);
    SetSongDecoder(decoder_);
  }
  ReplaySong(const ReplaySong&) = delete;
  ReplaySong& operator=(const ReplaySong&) = delete;

  /// False with `error` when the replay names an imported song it cannot play again.
  bool Install(const Replay& replay, std::string& error) {
    Marvolt::SetSongLibrary(nullptr);
    SetSongDecoder(nullptr);
    if (replay.songAnalysis.empty()) {
      if (IsBuiltinSong(replay.song)) return true;
      error = "it was run on an imported song and carries no analysis of it";
      return false;
    }
    SongAnalysis analysis;
    const std::string file = ReplaySongFile(replay);
    if (!IsSongHash(replay.songHash)) error = "its song identity is not one";
    else if (!SongAnalysisFromJson(replay.songAnalysis, analysis, error)) error = "its song analysis: " + error;
    else if (!analysis.complete) error = "its song analysis is not of the whole song";
    else if (file.empty()) error = "it does not say which file its song was";
    if (!error.empty()) return false;
    own_ = std::make_unique<Marvolt::SongLibrary>(std::filesystem::path(), std::filesystem::path());
    own_->AddAnalysed(file, replay.songHash, analysis);
    silence_ = std::make_unique<SilentSongDecoder>(file, analysis.duration);
    Marvolt::SetSongLibrary(own_.get());
    SetSongDecoder(silence_.get());
    return true;
  }

private:
  Marvolt::SongLibrary* library_;
  SongDecoder* decoder_;
  std::unique_ptr<Marvolt::SongLibrary> own_;
  std::unique_ptr<SilentSongDecoder> silence_;
};

}  // namespace

ReplayResult PlayReplay(const Replay& replay, EventSink* events, const std::function<void(World&)>& onFrame) {
  Marvolt::GameManager::isRestart = false;
  Marvolt::DailyRun::ResetSession();
  Marvolt::GameManager::SetGameCount(0);
  ReplayResult result;
  ReplaySong song;
  if (std::string error; !song.Install(replay, error)) {
    result.error = error;
    return result;
  }
  ReplayTap tap(events);
  std::unique_ptr<Mixer> mixer = MakeGameMixer(kHeadlessKeptSongBytes);
  // The sound goes as the recording's device took it, not by the frames' times.
  auto device = std::make_unique<NullAudioDevice>(*mixer, false);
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
      ReplayPlayback playback(replay, *world, *device);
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
