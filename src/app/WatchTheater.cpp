// The watched run, from the press of WATCH to the player's return. Everything the player's
// world shares with the process (class-wide instances and events, the game's counters, the
// installed services) is set aside before the watched world is made and put back after it is
// gone, so the two never meet. The part of the recorded session before the watched run is run
// unseen, a slice a frame; the run itself keeps to the viewer's clock times the speed.
#include "app/WatchTheater.h"

#include "app/GameWorld.h"
#include "app/ReplayPlay.h"
#include "audio/BackgroundMusicBrisko.h"
#include "backends/headless/NullAudioDevice.h"
#include "course/PlaneManager.h"
#include "game/DailyCourse.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/Ads.h"
#include "platform/ClassWide.h"
#include "platform/Log.h"
#include "platform/NativeServices.h"
#include "platform/Notifications.h"
#include "platform/Presentation.h"
#include "platform/Video.h"
#include "platform/WebView.h"
#include "services/BriskoMaster.h"
#include "ui/DailyRunController.h"

namespace lb::app {

namespace {

constexpr const char* kOverlayTemplate = "watch_overlay";
constexpr const char* kCloseButton = "WatchOverlay/Screen/Bar/CloseBtn";
constexpr const char* kSpeedButton = "WatchOverlay/Screen/Bar/SpeedBtn";
constexpr const char* kSpeedLabel = "WatchOverlay/Screen/Bar/SpeedBtn/Label";

/// The song id of "builtin:N"; -1 for anything else.
int BuiltinSongId(const std::string& song) {
  if (!IsBuiltinSong(song)) return -1;
  const std::string digits = song.substr(8);
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(digits);
}

}  // namespace

/// The player's side of the process while the run plays.
struct WatchTheater::Parked {
  ParkedClassWide classWide;
  bool isRestart = false;
  int gameCount = 0;
  int coursesLaid = 0;
  std::function<std::string()> latestRunReplay;
  std::string dataFolder;
  AdService* ads = nullptr;
  NotificationService* notifications = nullptr;
  NativeServices* native = nullptr;
  WebViewService* webViews = nullptr;
  ScreenReadBack readBack;
  VideoBackend* video = nullptr;
  Marvolt::DailyRun::Session daily;
  Marvolt::GhostTracer traceReplay;
};

WatchTheater::WatchTheater(World& home, ChannelGroup& homeAudio, Audio& mixer)
    : home_(home), homeAudio_(homeAudio), mixer_(mixer) {}

WatchTheater::~WatchTheater() {
  if (stage_) End(false);
}

void WatchTheater::SetLoop(InputSource* viewer, FramePacer* pacer, std::function<void(World&)> draw,
                           AudioDevice* device) {
  viewer_ = viewer;
  pacer_ = pacer;
  draw_ = std::move(draw);
  device_ = device;
}

std::string WatchTheater::Refusal(const Replay& replay, std::string_view error, bool songKnown) {
  if (!error.empty()) return "This run cannot be played: " + std::string(error) + ".";
  if (replay.gameVersion != GameVersion())
    return "This run was recorded by game version " + replay.gameVersion + "; this is " + GameVersion() + ".";
  if (!songKnown) return "This run is on a song this game does not have (" + replay.song + ").";
  return {};
}

std::string WatchTheater::Watch(std::string bytes, std::string_view from) {
  if (Watching()) return "A run is already playing.";
  Replay replay;
  std::string error;
  if (bytes.empty()) error = "there is no run to watch";
  else if (!DecodeReplay(bytes, replay, error) && error.empty()) error = "the file is damaged";
  const int song = BuiltinSongId(replay.song);
  const auto* music = Marvolt::BackgroundMusicBrisko::instance();
  const bool songKnown = song >= 0 && (!music || music->HasSong(song));
  if (std::string refusal = Refusal(replay, error, songKnown); !refusal.empty()) {
    Log::Warning("watch: ", refusal);
    return refusal;
  }
  replay_ = std::move(replay);
  from_ = std::string(from);
  pending_ = true;
  Log::Info("watch: the run scored ", replay_.claim.score, " on ", replay_.song, ", ", replay_.frames.size(),
            " frames; it plays from the end of this frame");
  return {};
}

long WatchTheater::RunBetween(long frame, long most, bool& quit) {
  long frames = 0;
  InputState viewer;
  while (Watching()) {
    // The command line's frame limit ends the session in the middle of a watch as anywhere.
    if (most >= 0 && frames >= most) {
      Leave();
      break;
    }
    if (pacer_) pacer_->BeforeInput(viewer);
    const double delta = pacer_ ? pacer_->BeginFrame() : 0.0;
    if (viewer_) viewer_->Sample(frame + frames, viewer);
    else viewer.BeginFrame();
    ++frames;
    if (viewer.quitRequested) {
      quit = true;
      Leave();
      break;
    }
    ViewerFrame(viewer, delta);
    if (device_) device_->EndFrame(delta);
    if (pacer_) pacer_->EndFrame();
  }
  return frames;
}

void WatchTheater::ViewerFrame(const InputState& viewer, double delta) {
  if (pending_) {
    pending_ = false;
    Begin();
  }
  if (stage_) Frame(viewer, delta);
}

void WatchTheater::Leave() {
  pending_ = false;
  if (stage_) End(false);
}

void WatchTheater::Begin() {
  parked_ = std::make_unique<Parked>();
  Parked& p = *parked_;
  homeAudio_.Hold(true);
  p.classWide = ParkClassWide();
  Marvolt::SetAsideGameEventReporter();
  p.isRestart = Marvolt::GameManager::isRestart;
  p.gameCount = Marvolt::GameManager::GameCount();
  p.coursesLaid = Marvolt::PlaneManager::CoursesLaid();
  p.daily = Marvolt::DailyRun::TakeSession();
  // As --replay has it: a watched daily run shows only the ghosts of its own session.
  p.traceReplay = std::exchange(Marvolt::DailyRunController::traceReplay, nullptr);
  p.latestRunReplay = std::exchange(Marvolt::LeaderboardManagerCS::latestRunReplay, nullptr);
  p.dataFolder = Marvolt::BriskoMaster::dataFolder;
  p.ads = &Ads();
  p.notifications = &Notifications();
  p.native = &Native();
  p.webViews = &WebViews();
  p.readBack = detail::screenReadBack;
  p.video = CurrentVideoBackend();
  // The watched world is built as --replay and the server's check build theirs: videos keep
  // time without being decoded.
  SetVideoBackend(nullptr);
  SetAds(nullptr);
  SetNotifications(nullptr);
  SetScreenReadBack({});
  // A run that itself pressed WATCH plays on without a second one.
  SetRunWatcher(nullptr);
  std::unique_ptr<Mixer> own = MakeGameMixer();
  runDevice_ = std::make_unique<NullAudioDevice>(*own, false);
  runMixer_ = std::move(own);
  audio_ = std::make_unique<MirrorAudio>(*runMixer_, mixer_);
  stage_ = std::make_unique<ReplayStage>(replay_, *audio_, *runDevice_, nullptr,
                                         [this](World&, float dt) { runDevice_->EndFrame(dt); });
  // Kept across the watched session's own scene loads (a restart reloads the game scene).
  if (GameObject* tpl = stage_->loaded() ? stage_->world().Template(kOverlayTemplate) : nullptr) {
    overlay_ = stage_->world().Instantiate(tpl);
    stage_->world().DontDestroyOnLoad(overlay_.Get());
  }
  if (!overlay_) Log::Warning("watch: no ", kOverlayTemplate, " template; the run plays without its buttons");
  ShowOverlay(false);
  speed_ = 1;
  visible_ = replay_.claim.runs <= 1;
  owed_ = 0.0;
  endHold_ = -1.0;
  // Silent until the watched run begins; the part before it is skipped.
  audio_->SetSilenced(!visible_);
  home_.Emit("watch", {{"phase", "start"}, {"from", from_}, {"score", replay_.claim.score}, {"song", replay_.song}});
  if (!stage_->loaded()) End(false);
}

void WatchTheater::End(bool complete) {
  const int reached = stage_->tap().outcome().score;
  stage_.reset();
  audio_.reset();
  runDevice_.reset();
  runMixer_.reset();
  Parked& p = *parked_;
  SetNativeServices(p.native);
  SetWebViews(p.webViews);
  SetAds(p.ads);
  SetNotifications(p.notifications);
  SetScreenReadBack(p.readBack);
  SetVideoBackend(p.video);
  Marvolt::BriskoMaster::dataFolder = p.dataFolder;
  Marvolt::LeaderboardManagerCS::latestRunReplay = p.latestRunReplay;
  Marvolt::PlaneManager::SetCoursesLaid(p.coursesLaid);
  Marvolt::DailyRun::PutSession(std::move(p.daily));
  Marvolt::DailyRunController::traceReplay = std::move(p.traceReplay);
  Marvolt::GameManager::SetGameCount(p.gameCount);
  Marvolt::GameManager::isRestart = p.isRestart;
  Marvolt::BringBackGameEventReporter();
  UnparkClassWide(p.classWide);
  SetRunWatcher(this);
  homeAudio_.Hold(false);
  parked_.reset();
  Log::Info("watch: ", complete ? "the run played to its end" : "left", " at score ", reached);
  home_.Emit("watch", {{"phase", "end"}, {"from", from_}, {"score", reached}, {"complete", complete}});
}

bool WatchTheater::Control(const InputState& viewer) {
  if (viewer.KeyDown(Key::Escape)) return false;
  if (!overlay_ || !viewer.pointerUp) return true;
  // A release over a button counts as its press: the buttons are the viewer's, not the run's.
  const GameObject* hit = stage_->world().interface().ElementAt(viewer.pointerPosition);
  if (hit && hit == stage_->world().Find(kCloseButton)) return false;
  if (hit && hit == stage_->world().Find(kSpeedButton)) SetSpeed(speed_ == 1 ? 2 : 1);
  return true;
}

void WatchTheater::SetSpeed(int speed) {
  if (speed == speed_) return;
  speed_ = speed;
  home_.Emit("watch", {{"phase", "speed"}, {"speed", speed_}});
}

void WatchTheater::Frame(const InputState& viewer, double delta) {
  World& w = stage_->world();
  // The viewer's screen for the buttons and the drawing; each run frame sets the recorded one.
  w.SetScreenSize(home_.ScreenSize());
  ShowOverlay(visible_);
  const bool stay = Control(viewer);
  ShowOverlay(false);
  if (!stay) return End(false);
  if (!visible_) {
    if (!SkipAhead()) return End(false);
  } else if (endHold_ < 0.0) {
    PlayOn(delta);
  } else if ((endHold_ -= delta) <= 0.0) {
    return End(true);
  }
  w.SetScreenSize(home_.ScreenSize());
  ShowOverlay(visible_);
  if (GameObject* label = overlay_ ? w.Find(kSpeedLabel) : nullptr)
    if (Text* t = label->GetComponent<Text>()) t->text = speed_ == 1 ? "1x" : "2x";
  if (draw_) draw_(w);
  ShowOverlay(false);
}

bool WatchTheater::SkipAhead() {
  for (int i = 0; i < kSkipFramesPerFrame && !stage_->Done() && !visible_; ++i) {
    stage_->Step();
    visible_ = stage_->tap().outcome().runs >= replay_.claim.runs;
  }
  audio_->SetSilenced(!visible_);
  // A session that never reaches its last run (it does not play as it was recorded) ends here.
  if (!visible_ && stage_->Done()) {
    Log::Warning("watch: the recorded session ended before its last run began (", stage_->tap().outcome().runs, " of ",
                 replay_.claim.runs, " runs)");
    return false;
  }
  return true;
}

void WatchTheater::PlayOn(double delta) {
  owed_ += delta * speed_;
  while (!stage_->Done() && stage_->NextFrameSeconds() <= owed_ + 1e-9) {
    owed_ -= stage_->NextFrameSeconds();
    stage_->Step();
  }
  // What the player hears keeps near the run: at 2x it skips ahead a quarter second at a time.
  audio_->Follow(speed_ > 1 ? 0.25 : 0.1);
  if (stage_->Done()) endHold_ = kWatchEndHold;
}

std::optional<PixelRect> WatchTheater::ButtonRect(std::string_view name) {
  if (!showing() || !overlay_) return std::nullopt;
  World& w = stage_->world();
  w.SetScreenSize(home_.ScreenSize());
  ShowOverlay(true);
  const GameObject* button = w.Find("WatchOverlay/Screen/Bar/" + std::string(name));
  std::optional<PixelRect> rect = button ? w.interface().ScreenRect(*button) : std::nullopt;
  ShowOverlay(false);
  return rect;
}

void WatchTheater::ShowOverlay(bool shown) {
  if (overlay_) overlay_->SetActive(shown);
}

}  // namespace lb::app
