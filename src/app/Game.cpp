// The only place that picks backends. Headless: a fixed clock of 1/fps a frame, scripted or
// built-in input, the event file, our mixer on the null audio device. Windowed: the SDL window
// with our OpenGL renderer, real time, SDL audio.
#include "app/Game.h"

#include "app/Autoplay.h"
#include "app/DataFolder.h"
#include "app/NativeSetup.h"
#include "app/GameWorld.h"
#include "app/LogFile.h"
#include "app/OutputFiles.h"
#include "app/Settings.h"
#include "app/WindowedLoop.h"
#include "backends/curl/CurlHttpClient.h"
#include "backends/ffmpeg/VideoModule.h"
#include "backends/notify/DesktopNotifications.h"
#include "backends/gl/GlRenderer.h"
#include "backends/sdl/SdlWindow.h"
#include "backends/headless/JsonLinesSink.h"
#include "backends/headless/ScriptedInput.h"
#include "backends/mixer/Mixer.h"
#include "backends/sdl/SdlAudioDevice.h"
#include "backends/sqlite/SqlitePreferences.h"
#include "economy/ScoreManager.h"
#include "platform/PhysicsComponents.h"
#include "platform/Video.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/GameScene.h"
#include "platform/Ads.h"
#include "services/HouseAds.h"

#include <cstdio>
#include <cstdlib>

namespace lb::app {

namespace {

/// Counts run starts and sums the runs' lengths in game time for the closing summary; a run
/// still going at the end counts up to then.
struct RunCounter {
  const World* world = nullptr;
  int runs = 0;
  double runStart = -1.0;
  double totalSeconds = 0.0;
  void OnState(Marvolt::GameState n, Marvolt::GameState) {
    if (n == Marvolt::GameState::Playing) {
      ++runs;
      runStart = world->time().time;
    } else {
      EndRun();
    }
  }
  void EndRun() {
    if (runStart >= 0.0) totalSeconds += world->time().time - runStart;
    runStart = -1.0;
  }
  double MeanSeconds() const { return runs ? totalSeconds / runs : 0.0; }
};

/// Opens the window and its renderer; false (both empty) when either cannot be had. The window
/// or the renderer has then said why in one error line.
bool OpenWindow(const Settings& settings, const Options& o, std::unique_ptr<SdlWindow>& window,
                std::unique_ptr<GlRenderer>& renderer) {
  WindowConfig wc;
  wc.width = settings.windowWidth;
  wc.height = settings.windowHeight;
  wc.fullscreen = settings.fullscreen;
  wc.vsync = !o.uncapped;
  window = SdlWindow::Create(wc);
  if (window) renderer = GlRenderer::Create();
  if (renderer) {
    renderer->SetRenderScale(float(settings.renderScale));
    // Frames go straight to the window unless the run ends in a screenshot of the last one.
    renderer->SetKeepFrames(!o.screenshot.empty());
  }
  if (!renderer) {
    // A window that failed said why itself (no video, no GL 3.3 context, a refused size).
    if (window) Log::Info("the game needs OpenGL 3.3 to show a window; --headless runs without one");
    window.reset();
    return false;
  }
  if (std::string_view(window->VideoDriver()) == "offscreen")
    Log::Warning("no display: the game draws off screen and shows nothing (set DISPLAY, or run with --headless)");
  return true;
}

/// Opens the files the command line names, so that none fails only after the run: the
/// recording, the event file and the input script. False after one error line.
bool OpenCommandLineFiles(const Options& o, const std::filesystem::path& data, Mixer& mixer,
                          std::unique_ptr<JsonLinesSink>& events, std::optional<ScriptedInput>& script) {
  if (!CheckOutputPaths(o, data)) return false;
  if (!o.record.empty() && !mixer.StartRecording(o.record)) return false;
  if (!o.events.empty() && !(events = JsonLinesSink::Open(o.events))) return false;
  if (!o.input.empty() && !(script = ScriptedInput::FromFile(o.input))) return false;
  return true;
}

}  // namespace

int RunGame(const Options& o, std::chrono::steady_clock::time_point processStart) {
  LogLevel level = LogLevel::Info;
  ParseLogLevel(o.logLevel, level);
  Log::SetLevel(level);

  // The data folder: one game process owns it (its lock) before anything there is touched.
  const std::filesystem::path data = ChooseDataFolder(o.dataDir);
  std::error_code ec;
  if (!data.empty()) std::filesystem::create_directories(data, ec);
  const bool haveData = !data.empty() && std::filesystem::is_directory(data, ec);
  std::unique_ptr<DataFolderLock> lock;
  if (haveData) {
    lock = std::make_unique<DataFolderLock>(data);
    if (lock->state() == DataFolderLock::State::HeldElsewhere) {
      Log::Error("another game is using the data folder ", data.string(), " (", lock->reason(),
                 "); only one may run on it at a time");
      return 1;
    }
  }
  std::unique_ptr<LogFile> logFile;
  if (haveData && lock->state() == DataFolderLock::State::Held) {
    logFile = std::make_unique<LogFile>(data / "lanebeat.log");
    Log::AddSink(logFile.get());
  } else if (data.empty()) {
    Log::Error("no data folder: neither HOME nor XDG_DATA_HOME is set and the user has no home; "
               "preferences are kept in memory only and nothing will be saved");
  } else if (!haveData) {
    Log::Error("cannot use the data folder ", data.string(),
               "; preferences are kept in memory only and nothing will be saved");
  }

  const Settings settings = LoadSettings(GameAssetRoots(), haveData ? data : std::filesystem::path(), o.config);
  Log::Debug("start-up: data folder and settings read ",
             int(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count() + 0.5),
             " ms after start");

  // Everything named on the command line is had before anything runs. The mixer outlives the
  // world (its channels belong to scene objects); recording starts before any output.
  std::unique_ptr<Mixer> mixer = MakeGameMixer();
  std::unique_ptr<JsonLinesSink> events;
  std::optional<ScriptedInput> script;
  if (settings.configFailed || !OpenCommandLineFiles(o, data, *mixer, events, script)) {
    if (logFile) Log::RemoveSink(logFile.get());
    return 1;
  }

  // The window comes first: without a GL 3.3 context there is nothing to play on.
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<GlRenderer> renderer;
  if (!o.headless && !OpenWindow(settings, o, window, renderer)) {
    if (logFile) Log::RemoveSink(logFile.get());
    return 1;
  }

  const auto startupMs = [&] {
    return int(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count() + 0.5);
  };
  Log::Debug("start-up: window and OpenGL ready ", startupMs(), " ms after start");

  // The device goes before the mixer. With the window, SDL's sound is opened on a thread of its
  // own (after the window's SDL set-up, never beside it), off the way to the first frame.
  std::unique_ptr<AudioDevice> audioDevice =
      o.headless ? OpenAudioDevice(*mixer, true) : OpenAudioDeviceInBackground(*mixer);

  // The HTTP client outlives the world: requests still under way end with it, unreported.
  auto http = std::make_unique<CurlHttpClient>(settings.http);
  std::unique_ptr<World> world = MakeGameWorld(GameAssetRoots(), o.seed, *mixer);
  world->SetSettings(settings.all);
  world->SetHttp(http.get());
  if (haveData) world->SetDataFolder(data);
  // The reminder schedule lives in the data folder; headless runs keep it but show nothing.
  std::unique_ptr<DesktopNotificationService> notifications;
  if (haveData) {
    notifications = std::make_unique<DesktopNotificationService>(data / "notifications.json", world->clock());
    if (o.headless) notifications->deliver = nullptr;
    SetNotifications(notifications.get());
  }
  world->hooks().endOfFrame = [device = audioDevice.get(), n = notifications.get()](float dt) {
    device->EndFrame(dt);
    if (n) n->Poll();
  };

  std::unique_ptr<EventLog> eventLog;
  if (events) {
    world->SetEventSink(events.get());
    eventLog = std::make_unique<EventLog>(*world);
    Log::AddSink(eventLog.get());
  }
  // Without a usable folder the values still live in memory while the game runs: a store that
  // forgets writes would grant rewards again and again. A folder that cannot be locked (read-only)
  // is read, and written only once the lock can be had.
  std::unique_ptr<SqlitePreferences> prefs;
  if (haveData) {
    SqlitePreferences::Options po;
    po.mayWrite = [held = lock.get()] { return held->Hold(); };
    prefs = SqlitePreferences::Open(data / "prefs.sqlite3", po);
  } else {
    prefs = SqlitePreferences::InMemory();
  }
  world->SetPreferences(prefs.get());

  if (o.headless && !o.screenshot.empty()) Log::Info("--screenshot needs the window; ignored");
  // Videos are decoded in the window only (the decoder loads with the first one); headless
  // players keep time.
  LazyVideoBackend video;
  if (window) SetVideoBackend(&video);
  auto native = std::make_unique<NativeSetup>(o.headless, haveData ? data : std::filesystem::path(), renderer.get());
  // Our own ads in the window; a headless run stays without ads, so its runs and events keep
  // to the game alone.
  auto houseAds = std::make_unique<Marvolt::HouseAdService>();
  if (!o.headless) {
    houseAds->Attach(world.get());
    SetAds(houseAds.get());
  }

  Marvolt::RegisterGameComponents();
  Marvolt::InstallGameEventReporter(*world);
  RunCounter counter;
  counter.world = world.get();
  Marvolt::GameManager::GameStateChanged.Subscribe(&counter, &RunCounter::OnState);
  world->hooks().sceneLoaded = [&](const std::string& name) { world->Emit("scene", {{"name", name}}); };
  // The scene the game starts with is its game scene, reloaded on restart; the intro is only a
  // way into the game scene, which is checked when the intro hands over.
  // The window opens on the intro unless a scene is named; headless runs go straight to the game.
  const std::string firstScene = window && !o.sceneGiven ? std::string("IntroScene") : o.scene;
  world->SetSceneCheck(firstScene == "IntroScene" ? std::string("GameScene") : firstScene, Marvolt::CheckGameScene);

  // Scripted input replaces the window's; the built-in player reads whichever is there.
  InputSource* base = script ? static_cast<InputSource*>(&*script) : window.get();
  Autoplay autoplay(*world, base, FindAutoplaySkill(o.autoplaySkill).value_or(AutoplaySkill{}), o.seed);
  InputSource* input = o.autoplay ? static_cast<InputSource*>(&autoplay) : base;

  int code = 0;
  FrameTimes frameTimes;
  Log::Debug("start-up: world set up ", startupMs(), " ms after start");
  const bool loaded = world->LoadSceneNow(firstScene);
  Log::Debug("start-up: scene '", firstScene, "' loaded ", startupMs(), " ms after start");
  if (!loaded) {
    // The loader has said why in one line.
    code = 1;
  } else if (window) {
    WindowedSettings ws;
    ws.pauseInBackground = settings.pauseInBackground;
    ws.inputPollsWindow = !script;
    ws.frameTimes = &frameTimes;
    code = RunWindowedLoop(*world, *window, *renderer, *input, *audioDevice, o, ws, processStart);
  } else {
    const double dt = 1.0 / o.fps;
    const long frameLimit = o.frames;
    // Headless with no limit runs one minute of game time, so a bare run always ends.
    const double secondsLimit = (o.frames < 0 && o.seconds < 0) ? 60.0 : o.seconds;
    InputState state;
    for (long frame = 0;; ++frame) {
      if (frameLimit >= 0 && frame >= frameLimit) break;
      if (secondsLimit >= 0 && double(frame) * dt > secondsLimit + 1e-9) break;
      if (input) input->Sample(frame, state);
      else state.BeginFrame();
      world->RunFrame(state, dt);
      if (world->quitRequested()) break;
    }
  }

  world->prefs().Save();
  const long frames = long(world->time().frameCount);
  counter.EndRun();
  const double meanRun = std::round(counter.MeanSeconds() * 1e3) / 1e3;
  nlohmann::ordered_json quit = {{"frames", frames},
                                 {"time", std::round(world->time().time * 1e6) / 1e6},
                                 {"runs", counter.runs},
                                 {"meanRun", meanRun}};
  // Only a window has real frame times; headless frames all last 1/fps by definition.
  if (frameTimes.Count() > 0) {
    const auto ms = [](double v) { return std::round(v * 100.0) / 100.0; };
    quit["frameMedianMs"] = ms(frameTimes.Percentile(0.5));
    quit["frameP99Ms"] = ms(frameTimes.Percentile(0.99));
    const int cap = o.uncapped ? 0 : world->targetFrameRate;
    if (cap > 0) quit["lateFrames"] = frameTimes.Longer(1000.0 / cap + kLateFrameMs);
  }
  world->Emit("quit", std::move(quit));
  const int best = world->prefs().GetInt("HIGHSCORE", 0);
  const int coins = world->prefs().GetInt("KORVA_COINS", 0);
  if (eventLog) Log::RemoveSink(eventLog.get());
  world->SetEventSink(nullptr);
  // An event file that lost lines has failed its run as surely as one never opened.
  if (events && !events->Close() && code == 0) code = 1;
  Marvolt::GameManager::GameStateChanged.Unsubscribe(&counter, &RunCounter::OnState);
  Marvolt::RemoveGameEventReporter();
  SetAds(nullptr);
  houseAds.reset();
  world.reset();
  SetVideoBackend(nullptr);
  SetNotifications(nullptr);
  notifications.reset();
  native.reset();
  http.reset();
  audioDevice.reset();
  mixer.reset();
  // Saved once more after the scene's last writes (components write as they are destroyed).
  prefs->Save();
  const std::size_t unsaved = prefs->UnsavedCount();
  prefs.reset();
  renderer.reset();
  window.reset();
  // Changes that could not be saved are lost with the process: that is a failure, not a summary.
  if (code == 0 && unsaved > 0) {
    Log::Error("prefs: ", unsaved, unsaved == 1 ? " change" : " changes", " could not be saved",
               haveData ? " to " + (data / "prefs.sqlite3").string() : std::string(),
               "; they are lost");
    code = 1;
  }
  if (code == 0)
    std::printf("runs: %d, best score: %d, coins: %d, mean run: %.1f s\n", counter.runs, best, coins, meanRun);
  if (logFile) Log::RemoveSink(logFile.get());
  return code;
}

}  // namespace lb::app
