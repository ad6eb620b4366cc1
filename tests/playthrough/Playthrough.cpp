// The play-through harness: builds the game as the program does (asset folders, mixer on the
// null audio device, Bullet, preferences in a temporary data folder) and feeds it frames of
// input made from the interface layout's own rectangles.
#include "Playthrough.h"

#include "LeakHooks.h"
#include "XvfbDisplay.h"
#include "app/AudioOutput.h"
#include "app/ChannelGroup.h"
#include "app/GameWorld.h"
#include "app/ProcessGhostTrace.h"
#include "app/ReplayPrefs.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayTap.h"
#include "app/SongSetup.h"
#include "app/WatchTheater.h"
#include "backends/curl/CurlHttpClient.h"
#include "backends/ffmpeg/VideoModule.h"
#include "backends/gl/GlRenderer.h"
#include "backends/sdl/SdlWindow.h"
#include "backends/sqlite/SqlitePreferences.h"
#include "engine/FrameDrawer.h"
#include "engine/SceneRenderer.h"
#include "app/AllComponents.h"
#include "course/PlaneManager.h"
#include "game/DailyCourse.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/Ads.h"
#include "platform/Interface.h"
#include "platform/RunWatch.h"
#include "platform/Video.h"
#include "ui/DailyRunController.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace lbtest {

using namespace lb;

/// The game program's recorder, fed the frames the harness makes.
struct Playthrough::Recording {
  // Hands the recorder the very input the frame is about to play. Step points `state` at it before
  // each Sample, which would otherwise dereference null; the frame number plays no part.
  struct Given final : InputSource {
    const InputState* state = nullptr;
    void Sample(long, InputState& out) override { out = *state; }
  };
  // Answers the same step for each frame, so a recorded run advances by 1/fps however long a frame
  // really takes.
  struct Fixed final : app::FramePacer {
    double dt = 0.0;
    double BeginFrame() override { return dt; }
  };
  Given given;
  Fixed pacer;
  std::unique_ptr<app::ReplayRecorder> recorder;
};

Playthrough::Playthrough(PlayOptions options) : options_(std::move(options)) {
  if (options_.window) {
    if (!test::EnsureDisplay(windowError_)) return;
    WindowConfig wc;
    wc.width = options_.screen.x;
    wc.height = options_.screen.y;
    wc.resizable = false;
    // Game time passes by frames here: waiting for the display between frames only costs time.
    wc.vsync = false;
    window_ = test::OpenTestWindow(wc);
    if (window_) renderer_ = GlRenderer::Create();
    // Catches both failures, no window and no GL renderer. The window is dropped as well because
    // Ready looks at `window_` alone.
    if (!renderer_) {
      window_.reset();
      windowError_ = "no OpenGL 3.3 window";
      return;
    }
    sceneRenderer_ = std::make_unique<SceneRenderer>(*renderer_);
    frames_ = std::make_unique<FrameDrawer>(*renderer_, *sceneRenderer_);
    video_ = std::make_unique<LazyVideoBackend>();
  }
  // What the player's earlier sessions left behind.
  auto stored = SqlitePreferences::Open(dir_ / "prefs.sqlite3");
  // Written into the same file that Launch opens. This happens once, in the constructor, so a
  // Relaunch keeps what the play itself has saved over these values.
  for (const auto& [key, value] : options_.ints) stored->SetInt(key, value);
  for (const auto& [key, value] : options_.strings) stored->SetString(key, value);
  stored->Save();
}

Playthrough::~Playthrough() {
  // Must come before Shutdown, while the renderer still holds the frame at which the test ended.
  if (::testing::Test::HasFailure() && renderer_) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would read as folders:
    // "Screens/PauseEdges.Play/..." becomes "Screens_PauseEdges.Play_...".
    for (char& c : name)
      if (c == '/') c = '_';
    const std::string file = ShotFolder() + "/" + name + ".png";
    std::error_code ec;
    std::filesystem::create_directories(ShotFolder(), ec);
    if (Screenshot(file)) std::printf("screenshot of the failing frame: %s\n", file.c_str());
  }
  Shutdown();
  // While the GL driver is still loaded, so that its stacks can be read and suppressed.
  if (window_) test::CheckLeaksNow();
}

std::string Playthrough::ShotFolder() {
  // A variable that is set but empty counts as unset, and the build folder is used.
  if (const char* env = std::getenv("LB_TESTSHOTS"); env && *env) return env;
  return std::string(LB_BUILD_DIR) + "/testshots";
}

bool Playthrough::Ready(std::string& why) const {
  // A headless play is always ready. A windowed one is ready only if the constructor kept its
  // window; otherwise `why` receives the reason, and the tests skip with it.
  if (!options_.window || window_) return true;
  why = windowError_;
  return false;
}

void Playthrough::Launch() {
  Shutdown();
  quit_ = false;
  prefs_ = SqlitePreferences::Open(dir_ / "prefs.sqlite3");
  songs_ = std::make_unique<app::SongSetup>(dir_.Path(), app::MusicFolderSetting(options_.settings, false));
  mixer_ = app::MakeGameMixer();
  audio_ = OpenAudioDevice(*mixer_, true);
  // When runs can be watched, the player's game sounds through a group of its own on the mixer,
  // and the theater receives both the group and the mixer.
  if (options_.watch) homeAudio_ = std::make_unique<app::ChannelGroup>(*mixer_);
  world_ = app::MakeGameWorld(app::GameAssetRoots(), options_.seed,
                              homeAudio_ ? static_cast<Audio&>(*homeAudio_) : *mixer_);
  world_->SetScreenSize(window_ ? window_->DrawableSize() : options_.screen);
  // Wraps `prefs_` rather than replacing it, so `prefs_` has to outlive the wrapper.
  if (options_.watch) recordedPrefs_ = std::make_unique<app::RecordingPreferences>(*prefs_);
  world_->SetPreferences(recordedPrefs_ ? static_cast<Preferences*>(recordedPrefs_.get()) : prefs_.get());
  // Tests never leave the machine: the promotional video is fetched only from an address the
  // test gives (a server it starts on loopback).
  nlohmann::json settings = options_.settings;
  if (!settings.contains("/promoVideo/url"_json_pointer)) settings["promoVideo"]["url"] = "";
  world_->SetSettings(settings);
  world_->SetDataFolder(dir_.Path());
  if (options_.clockUtcTicks) {
    // Made anew at each launch, so a Relaunch starts from the given ticks again.
    clock_ = std::make_unique<lb::ManualClock>(*options_.clockUtcTicks, 0);
    world_->SetClock(clock_.get());
  }
  // The daily course's ghosts of other sessions are the game's program playing their replays.
  Marvolt::DailyRunController::traceReplay = lb::app::ProcessGhostTracer(LB_GAME_BINARY);
  // The real client, as the game has it: requests reach servers the test starts on loopback.
  if (!http_) http_ = std::make_unique<lb::CurlHttpClient>();
  world_->SetHttp(http_.get());
  // Stands between the world and `events_` so that the recorder can follow the run's events;
  // without watching, the world writes to `events_` directly.
  if (options_.watch) tap_ = std::make_unique<app::ReplayTap>(&events_);
  world_->SetEventSink(tap_ ? static_cast<EventSink*>(tap_.get()) : &events_);
  if (options_.watch) StartWatching();
  // Dialogs are drawn in the game, so a flow presses their buttons and types as a player would.
  native_.drawDialogs = true;
  lb::SetNativeServices(&native_);
  lb::SetVideoBackend(video_.get());
  if (options_.houseAds) {
    houseAds_.Attach(world_.get());
    lb::SetAds(&houseAds_);
    houseAds_.FetchPromoVideo();
  }
  // The death capture reads the screenshot drawn on its frame; headless a small flat picture stands in
  // for the renderer, so the share panel has a picture to show and share in both.
  if (renderer_) {
    lb::SetScreenReadBack([this](lb::Picture& into) { return frames_->TakeScreenshot(into); });
  } else {
    lb::SetScreenReadBack([](lb::Picture& into) {
      into.width = 54;
      into.height = 96;
      into.rgb.assign(std::size_t(54 * 96 * 3), 90);
      return true;
    });
  }
  lb::SetWebViews(&webViews_);
  // The hook keeps bare pointers to the audio device and the songs. Shutdown therefore destroys
  // the world before either of them.
  world_->hooks().endOfFrame = [device = audio_.get(), songs = songs_.get()](float dt) {
    device->EndFrame(dt);
    songs->library().Poll();
  };
  if (renderer_) world_->hooks().render = [this] { frames_->Draw(*world_, window_->DrawableSize()); };
  // Class-wide state outlives a scene as it outlives a process's scenes; a fresh launch starts
  // with none of it.
  Marvolt::GameManager::SetGameCount(0);
  Marvolt::PlaneManager::SetCoursesLaid(0);
  Marvolt::DailyRun::ResetSession();
  lb::app::RegisterAllComponents();
  Marvolt::InstallGameEventReporter(*world_);
  // A failed assertion returns from Launch only: neither the recorder nor the first frame follows,
  // and the calling test carries on unless it checks for a fatal failure.
  ASSERT_TRUE(world_->LoadSceneNow(options_.scene)) << "the scene " << options_.scene << " did not load";
  if (options_.watch) StartRecording();
  Frames(1);
}

// Needs the world, both audio objects and the device, so Launch calls it after making them.
// Headless, `draw` stays empty. The replay callback reads `lastRunReplay_` when it is called, so
// it gives the latest run that the recorder has delivered.
void Playthrough::StartWatching() {
  theater_ = std::make_unique<app::WatchTheater>(*world_, *homeAudio_, *mixer_);
  std::function<void(World&)> draw;
  if (renderer_) draw = [this](World& w) { frames_->Draw(w, window_->DrawableSize()); };
  theater_->SetLoop(nullptr, nullptr, std::move(draw), audio_.get());
  SetRunWatcher(theater_.get());
  Marvolt::LeaderboardManagerCS::latestRunReplay = [this] { return lastRunReplay_; };
}

// Called after the scene has loaded. The recorder keeps using the input source and pacer inside
// `Recording`, so that object is created first and stays at one heap address for the recorder's
// whole life.
void Playthrough::StartRecording() {
  recording_ = std::make_unique<Recording>();
  recording_->pacer.dt = 1.0 / options_.fps;
  recording_->recorder = std::make_unique<app::ReplayRecorder>(
      *world_, app::SessionReplayBase(options_.seed, *world_, options_.scene), &recording_->given, recording_->pacer,
      *tap_, recordedPrefs_.get(), false, mixer_.get());
  recording_->recorder->onRun = [this](const app::Replay& r) { lastRunReplay_ = app::EncodeReplay(r); };
}

// Acts as a closed and reopened game: the data folder and its preferences stay. The Shutdown
// inside Launch then finds no world and does nothing.
void Playthrough::Relaunch() {
  Shutdown();
  Launch();
}

void Playthrough::Shutdown() {
  // The world stands for the whole launch. Without one there is nothing to undo, so the
  // destructor, Launch and Relaunch may each call this at any time.
  if (!world_) return;
  world_->prefs().Save();
  world_->hooks().render = nullptr;
  world_->SetEventSink(nullptr);
  Marvolt::RemoveGameEventReporter();
  if (options_.houseAds) lb::SetAds(nullptr);
  houseAds_.Attach(nullptr);
  // Leaves a watched run while the player's world, which the theater refers to, still exists.
  if (theater_) theater_->Leave();
  SetRunWatcher(nullptr);
  Marvolt::LeaderboardManagerCS::latestRunReplay = nullptr;
  // From here on, users go before what they use: the recorder before the world, tap and
  // preferences it was given, the world before its event sink and audio, the channel group before
  // the mixer, and the recording wrapper before `prefs_`. Changing the order would leave dangling
  // references.
  recording_.reset();
  theater_.reset();
  world_.reset();
  tap_.reset();
  recordedPrefs_.reset();
  homeAudio_.reset();
  Marvolt::DailyRunController::traceReplay = nullptr;
  lb::SetVideoBackend(nullptr);
  lb::SetScreenReadBack({});
  lb::SetNativeServices(nullptr);
  lb::SetWebViews(nullptr);
  audio_.reset();
  mixer_.reset();
  songs_.reset();
  prefs_.reset();
}

void Playthrough::Step(InputState& state) {
  // Once the game has asked to quit, further input is ignored until Launch clears the flag.
  if (quit_) return;
  if (window_) {
    // The window's own events (expose, focus) are read and dropped: the script is the player.
    InputState ignored;
    window_->Poll(ignored);
  }
  if (theater_ && theater_->Watching()) {
    // A watched run has the frames; the player's world stands still under it.
    theater_->ViewerFrame(state, 1.0 / options_.fps);
  } else if (recording_) {
    // The order matters: the source must be set before Sample reads it, and the recorder must see
    // the input before the world plays it and close the frame afterwards. The world runs on
    // `state` itself; `recorded` only receives the recorder's copy.
    recording_->given.state = &state;
    const double dt = recording_->recorder->BeginFrame();
    InputState recorded;
    recording_->recorder->Sample(frame_, recorded);
    world_->RunFrame(state, dt);
    recording_->recorder->EndFrame();
  } else {
    world_->RunFrame(state, 1.0 / options_.fps);
  }
  if (window_) window_->SwapBuffers();
  // Launch does not reset this count, so a source given to Drive sees frame numbers that go on
  // across relaunches.
  ++frame_;
  if (world_->quitRequested()) quit_ = true;
}

void Playthrough::Resize(glm::ivec2 size) {
  if (window_) {
    SDL_SetWindowSize(window_->Handle(), size.x, size.y);
    InputState ignored;
    window_->Poll(ignored);
  }
  // The windowed loop hands the drawable's size to the world before each frame.
  world_->SetScreenSize(window_ ? window_->DrawableSize() : size);
}

void Playthrough::Frames(int n) {
  for (int i = 0; i < n && !quit_; ++i) {
    input_.BeginFrame();
    Step(input_);
  }
}

bool Playthrough::WaitUntil(const std::function<bool()>& done, double seconds) {
  // Seconds of game time, rounded to whole frames: 2 s at 60 frames a second is 120. The condition
  // is tested before each frame and once after the last, so one that already holds costs no frame.
  const int frames = int(seconds * options_.fps + 0.5);
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    Frames(1);
  }
  return done();
}

// Press and release fall in two successive frames, unlike ClickAt, which puts both into one.
void Playthrough::TapAt(glm::vec2 point) {
  input_.BeginFrame();
  input_.pointerPosition = point;
  input_.pointerDown = input_.pointerHeld = true;
  Step(input_);
  input_.BeginFrame();
  input_.pointerUp = true;
  input_.pointerHeld = false;
  Step(input_);
}

void Playthrough::ClickAt(glm::vec2 point) {
  input_.BeginFrame();
  input_.pointerPosition = point;
  input_.pointerDown = input_.pointerUp = true;
  input_.pointerHeld = false;
  Step(input_);
}

// Taps the centre of the element's rectangle. Only a point is sent, so true means the tap was
// made, not that this element took it. A missing element or one under a pixel in size fails the
// test.
bool Playthrough::Tap(const std::string& path) {
  const GameObject* o = Find(path);
  if (!o) {
    ADD_FAILURE() << "no element " << path;
    return false;
  }
  auto rect = world_->interface().ScreenRect(*o);
  if (!rect || rect->size.x < 1.0f || rect->size.y < 1.0f) {
    ADD_FAILURE() << path << " is not on screen";
    return false;
  }
  TapAt(rect->Center());
  return true;
}

void Playthrough::Drag(glm::vec2 from, glm::vec2 to, int frames) {
  input_.BeginFrame();
  input_.pointerPosition = from;
  input_.pointerDown = input_.pointerHeld = true;
  Step(input_);
  // The pointer stays held while it moves in equal steps: from x 250 to 290 in 3 frames it passes
  // 263.3 and 276.7 and ends on 290. With the press and the release, a drag takes `frames` + 2
  // frames.
  for (int i = 1; i <= frames; ++i) {
    input_.BeginFrame();
    input_.pointerPosition = from + (to - from) * (float(i) / float(frames));
    Step(input_);
  }
  input_.BeginFrame();
  input_.pointerUp = true;
  input_.pointerHeld = false;
  Step(input_);
}

void Playthrough::Press(Key key) {
  input_.BeginFrame();
  input_.keysDown[int(key)] = input_.keysHeld[int(key)] = true;
  Step(input_);
  input_.BeginFrame();
  input_.keysHeld[int(key)] = false;
  Step(input_);
}

// The key counts as newly pressed in the first frame only, then as held; one more frame releases
// it.
void Playthrough::Hold(Key key, int frames) {
  for (int i = 0; i < frames; ++i) {
    input_.BeginFrame();
    input_.keysDown[int(key)] = i == 0;
    input_.keysHeld[int(key)] = true;
    Step(input_);
  }
  input_.BeginFrame();
  input_.keysHeld[int(key)] = false;
  Step(input_);
}

void Playthrough::Type(const std::string& text) {
  input_.BeginFrame();
  input_.text = text;
  Step(input_);
}

void Playthrough::Drive(InputSource& source, int frames) {
  for (int i = 0; i < frames && !quit_; ++i) {
    // The source fills the input state itself, so no BeginFrame is called here.
    source.Sample(frame_, input_);
    Step(input_);
  }
}

void Playthrough::Drop(const std::string& path) {
  input_.BeginFrame();
  input_.dropped.push_back(path);
  Step(input_);
}

bool Playthrough::WaitForSongs(double seconds) {
  const bool idle = songs_->library().WaitIdle(seconds);
  // The end of this frame polls the library, so finished work is taken in before the test looks.
  Frames(1);
  return idle;
}

Marvolt::SongLibrary& Playthrough::songs() { return songs_->library(); }

// As the windowed loop follows the window: the engine's pause, the saved store, the `pause` event.
void Playthrough::LoseFocus() {
  // Step drops the window's own focus events, so the loss is acted out here, in a window and
  // headless alike.
  world_->SetPaused(true);
  world_->prefs().Save();
  world_->Emit("pause", {{"paused", true}});
  Frames(1);
}

void Playthrough::RegainFocus() {
  world_->SetPaused(false);
  world_->Emit("pause", {{"paused", false}});
  Frames(1);
}

GameObject* Playthrough::Find(const std::string& path) const {
  const std::size_t slash = path.find('/');
  const std::string root = path.substr(0, slash);
  // Several roots may share a name: if the first lacks the rest of the path, the search goes on to
  // the next. "Canvas/PlayBtn" looks for "PlayBtn" under each root named "Canvas".
  for (GameObject* r : world_->roots()) {
    if (r->name() != root) continue;
    if (slash == std::string::npos) return r;
    if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
  }
  return nullptr;
}

bool Playthrough::Shown(const std::string& path) const {
  const GameObject* o = Find(path);
  if (!o || !o->activeInHierarchy()) return false;
  // An object without a rectangle counts as shown when it is active; an interface element must
  // also measure at least one pixel each way. Whether something covers it is not checked.
  if (!o->GetComponent<RectTransform>()) return true;
  auto rect = world_->interface().ScreenRect(*o);
  return rect && rect->size.x >= 1.0f && rect->size.y >= 1.0f;
}

std::string Playthrough::ShownOf(const std::vector<std::string>& names, const std::string& parent) const {
  std::string out;
  for (const std::string& n : names)
    if (Shown(parent + "/" + n)) out += (out.empty() ? "" : " ") + n;
  return out;
}

std::string Playthrough::OpenPopups() const {
  std::string out;
  const GameObject* layer = Find("Popups");
  if (!layer) return out;
  for (Transform* c : layer->transform()->children())
    if (Shown("Popups/" + c->gameObject()->name())) out += (out.empty() ? "" : " ") + c->gameObject()->name();
  return out;
}

std::string Playthrough::TextOf(const std::string& path) const {
  const GameObject* o = Find(path);
  const Text* t = o ? o->GetComponent<Text>() : nullptr;
  // A missing element, one without text and an empty text all give the same empty string.
  return t ? t->text : std::string();
}

// `since` is an earlier EventCount(), so only operations logged after that mark are returned.
std::vector<std::string> Playthrough::UiOps(std::size_t since) const {
  std::vector<std::string> ops;
  for (std::size_t i = since; i < events_.lines.size(); ++i)
    if (events_.lines[i]["event"] == "ui") ops.push_back(events_.lines[i].value("op", ""));
  return ops;
}

std::string Playthrough::State() const {
  const auto* gm = Marvolt::GameManager::Instance();
  return gm ? Marvolt::GameStateName(gm->gameState()) : "";
}

bool Playthrough::Pixel(glm::ivec2 at, glm::ivec3& rgb) {
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  if (!renderer_ || !renderer_->ReadPixels(pixels, w, h) || at.x < 0 || at.y < 0 || at.x >= w || at.y >= h)
    return false;
  // Four bytes per pixel, row by row: in a picture 540 wide, the pixel (10, 2) starts at (2 * 540
  // + 10) * 4 = 4360. Headless or outside the picture, the function has already returned false and
  // left `rgb` alone.
  const std::size_t i = (std::size_t(at.y) * std::size_t(w) + std::size_t(at.x)) * 4;
  rgb = {pixels[i], pixels[i + 1], pixels[i + 2]};
  return true;
}

bool Playthrough::Screenshot(const std::string& file) { return renderer_ && renderer_->WritePng(file); }

}  // namespace lbtest
