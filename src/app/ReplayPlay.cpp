// The replay's world is built as the headless game builds its own (same mixer, physics, scene
// and event reporter), so both reach the same frames; the class-wide game state is reset first,
// as a new process would have it.
#include "app/ReplayPlay.h"

#include "app/AllComponents.h"
#include "app/GameWorld.h"
#include "app/ReplayRecorder.h"
#include "backends/headless/NullAudioDevice.h"
#include "course/PlaneManager.h"
#include "game/DailyCourse.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/GameScene.h"
#include "app/ReplayPrefs.h"
#include "audio/SongLibrary.h"
#include "backends/headless/SilentSongDecoder.h"
#include "backends/mixer/ClipDecoder.h"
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

}  // namespace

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

namespace {

/// Silences every clip while it lives, as a replay heard silently asks.
class ClipSilence {
public:
  explicit ClipSilence(bool on) : was_(ClipDecoder::DecodingSilenced()) {
    ClipDecoder::SetDecodingSilenced(on || was_);
  }
  ~ClipSilence() { ClipDecoder::SetDecodingSilenced(was_); }
  ClipSilence(const ClipSilence&) = delete;
  ClipSilence& operator=(const ClipSilence&) = delete;

private:
  bool was_;
};

}  // namespace

ReplayStage::ReplayStage(const Replay& replay, Audio& audio, NullAudioDevice& device, EventSink* events,
                         std::function<void(World&, float)> endOfFrame)
    : replay_(replay),
      song_(std::make_unique<ReplaySong>()),
      tap_(events),
      clock_(replay.clockUtcTicks, replay.clockOffsetTicks) {
  Marvolt::GameManager::isRestart = false;
  Marvolt::DailyRun::ResetSession();
  Marvolt::GameManager::SetGameCount(0);
  Marvolt::PlaneManager::SetCoursesLaid(0);
  if (!song_->Install(replay, error_)) return;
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
  if (endOfFrame) world_->hooks().endOfFrame = [w = world_.get(), f = std::move(endOfFrame)](float dt) { f(*w, dt); };
  native_ = std::make_unique<NativeSetup>(true, std::filesystem::path(), [] { return nullptr; });
  // Only the game's own ways in: a file naming another scene plays nothing.
  const bool known = replay.firstScene == "GameScene" || replay.firstScene == "IntroScene";
  loaded_ = known && world_->LoadSceneNow(replay.firstScene);
  playback_ = std::make_unique<ReplayPlayback>(replay, *world_, device);
}

ReplayStage::~ReplayStage() {
  if (world_) {
    world_->SetEventSink(nullptr);
    Marvolt::RemoveGameEventReporter();
  }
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

ReplayResult PlayReplay(const Replay& replay, EventSink* events, const std::function<void(World&)>& onFrame,
                        ReplaySound sound) {
  ReplayResult result;
  const ClipSilence silence(sound == ReplaySound::Silent);
  // Kept passes spare decoding them again; silence costs nothing to make again.
  std::unique_ptr<Mixer> mixer = MakeGameMixer(sound == ReplaySound::Silent ? 0 : kHeadlessKeptSongBytes);
  // The sound goes as the recording's device took it, not by the frames' times.
  auto device = std::make_unique<NullAudioDevice>(*mixer, false);
  {
    ReplayStage stage(replay, *mixer, *device, events, [&device, &onFrame](World& w, float dt) {
      device->EndFrame(dt);
      if (onFrame) onFrame(w);
    });
    result.error = stage.error();
    if (!result.error.empty()) return result;
    result.loaded = stage.loaded();
    while (!stage.Done()) stage.Step();
    result.frames = stage.frame();
    result.gameTime = stage.world().time().time;
    result.reached = stage.tap().outcome();
    result.song = stage.tap().song();
    result.dailyDay = stage.tap().dailyDay();
    result.gameOvers = stage.tap().gameOvers();
    result.lastGameOver = stage.tap().lastGameOverTime();
  }
  device.reset();
  mixer.reset();
  if (!result.dailyDay.empty()) result.dailyBoard = Marvolt::DailyBoard(result.dailyDay, result.song);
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
