// The only place that picks backends. Headless: a fixed clock of 1/fps a frame, scripted or
// built-in input, the event file, our mixer on the null audio device. Windowed: the SDL window
// with our OpenGL renderer, real time, SDL audio.
#include "app/Game.h"

#include "app/AllComponents.h"
#include "app/AudioOutput.h"
#include "app/Autoplay.h"
#include "app/DataFolder.h"
#include "app/FrameDriver.h"
#include "app/NativeSetup.h"
#include "app/GameWorld.h"
#include "app/LibraryPreload.h"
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
#include "backends/sqlite/SqlitePreferences.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/GameScene.h"
#include "platform/Ads.h"
#include "platform/StoredValues.h"
#include "platform/Video.h"
#include "services/HouseAds.h"

#include <climits>
#include <cstdio>
#include <future>
#include <thread>
#include <cmath>
#include <optional>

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

/// Milliseconds since the process started, for the start-up lines at debug level.
int MsSince(std::chrono::steady_clock::time_point start) {
  return int(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() + 0.5);
}

/// Opens the window and its renderer; false (both empty) when either cannot be had. The window
/// or the renderer has then said why in one error line.
bool OpenWindow(const Settings& settings, const Options& o, std::unique_ptr<SdlWindow>& window,
                std::unique_ptr<GlRenderer>& renderer, std::future<std::unique_ptr<Font>>& font,
                std::chrono::steady_clock::time_point processStart) {
  WindowConfig wc;
  wc.width = settings.windowWidth;
  wc.height = settings.windowHeight;
  wc.fullscreen = settings.fullscreen;
  wc.vsync = !o.uncapped;
  window = SdlWindow::Create(wc);
  if (window) Log::Debug("start-up: window open ", MsSince(processStart), " ms after start");
  if (window) renderer = GlRenderer::Create(font.valid() ? font.get() : nullptr);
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

/// The data folder as this run holds it. One game process owns it (its lock) before anything
/// there is touched; the log file there is written until the run ends.
struct DataFolderUse {
  std::filesystem::path folder;
  bool usable = false;
  std::unique_ptr<DataFolderLock> lock;
  std::unique_ptr<LogFile> logFile;

  /// The folder when it can be used, else empty (nothing is kept then).
  std::filesystem::path UsableFolder() const { return usable ? folder : std::filesystem::path(); }
  DataFolderUse() = default;
  DataFolderUse(const DataFolderUse&) = delete;
  DataFolderUse& operator=(const DataFolderUse&) = delete;
  ~DataFolderUse() {
    if (logFile) Log::RemoveSink(logFile.get());
  }
};


/// Everything one run owns, declared so that what is made later goes first. Finish() tears it
/// down in the order a clean end needs.
struct Session {
  std::unique_ptr<Mixer> mixer;  ///< outlives the world: its channels belong to scene objects
  std::unique_ptr<JsonLinesSink> events;
  std::optional<ScriptedInput> script;
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<AudioDevice> audioDevice;
  std::unique_ptr<SqlitePreferences> prefs;
  std::unique_ptr<CurlHttpClient> http;  ///< outlives the world: requests under way end unreported
  std::unique_ptr<DesktopNotificationService> notifications;
  /// Videos are decoded in the window only (the decoder loads with the first one); headless
  /// players keep time.
  LazyVideoBackend video;
  std::unique_ptr<World> world;
  std::unique_ptr<EventLog> eventLog;
  std::unique_ptr<NativeSetup> native;
  /// Our own ads, in the window only: a headless run stays without ads, so its runs and events
  /// keep to the game alone.
  std::unique_ptr<Marvolt::HouseAdService> houseAds;
  RunCounter counter;
  FrameTimes frameTimes;  ///< the window's real frame times, for the quit event
  std::string firstScene;
  std::chrono::steady_clock::time_point processStart;
};

/// Chooses, creates and locks the data folder and opens its log file. False (after an error
/// line) when another game holds it; a folder that cannot be had at all is only logged.
bool OpenDataFolder(const Options& o, DataFolderUse& d) {
  d.folder = ChooseDataFolder(o.dataDir);
  std::error_code ec;
  if (!d.folder.empty()) std::filesystem::create_directories(d.folder, ec);
  d.usable = !d.folder.empty() && std::filesystem::is_directory(d.folder, ec);
  if (d.usable) {
    d.lock = std::make_unique<DataFolderLock>(d.folder);
    if (d.lock->state() == DataFolderLock::State::HeldElsewhere) {
      Log::Error("another game is using the data folder ", d.folder.string(), " (", d.lock->reason(),
                 "); only one may run on it at a time");
      return false;
    }
  }
  if (d.usable && d.lock->state() == DataFolderLock::State::Held) {
    d.logFile = std::make_unique<LogFile>(d.folder / "lanebeat.log");
    Log::AddSink(d.logFile.get());
  } else if (d.folder.empty()) {
    Log::Error(
        "no data folder: neither HOME nor XDG_DATA_HOME is set and the user has no home; "
        "preferences are kept in memory only and nothing will be saved");
  } else if (!d.usable) {
    Log::Error("cannot use the data folder ", d.folder.string(),
               "; preferences are kept in memory only and nothing will be saved");
  }
  return true;
}

/// Everything named on the command line is had before anything runs. False after an error line.
bool OpenCommandLine(const Options& o, const Settings& settings, const DataFolderUse& d, Session& s) {
  // Recording starts before any output.
  s.mixer = MakeGameMixer(o.headless ? kHeadlessKeptSongBytes : 0);
  return !settings.configFailed && OpenCommandLineFiles(o, d.folder, *s.mixer, s.events, s.script);
}

/// The window; without a GL 3.3 context there is nothing to play on. False after an error line.
bool OpenGameWindow(const Options& o, const Settings& settings, Session& s, std::future<std::unique_ptr<Font>>& font) {
  if (!OpenWindow(settings, o, s.window, s.renderer, font, s.processStart)) return false;
  Log::Debug("start-up: window and OpenGL ready ", MsSince(s.processStart), " ms after start");
  return true;
}

/// The world on its asset folders, with the settings, HTTP, the data folder and the reminder
/// schedule; the end of each frame pulls the audio and polls the reminders.
void BuildWorld(const Options& o, const Settings& settings, const DataFolderUse& d, Session& s) {
  s.http = std::make_unique<CurlHttpClient>(settings.http);
  s.world = MakeGameWorld(GameAssetRoots(), o.seed, *s.mixer);
  s.world->SetSettings(settings.all);
  s.world->SetHttp(s.http.get());
  if (d.usable) s.world->SetDataFolder(d.folder);
  // The reminder schedule lives in the data folder; headless runs keep it but show nothing.
  if (d.usable) {
    s.notifications = std::make_unique<DesktopNotificationService>(d.folder / "notifications.json", s.world->clock());
    if (o.headless) s.notifications->deliver = nullptr;
    SetNotifications(s.notifications.get());
  }
  // The window's device opens after the first scene has loaded, before any frame runs.
  s.world->hooks().endOfFrame = [&device = s.audioDevice, n = s.notifications.get()](float dt) {
    device->EndFrame(dt);
    if (n) n->Poll();
  };
}

/// The window opens on the intro unless a scene is named; headless runs go straight to the game.
std::string FirstScene(const Options& o) { return !o.headless && !o.sceneGiven ? std::string("IntroScene") : o.scene; }

/// The event file and the game's reports into it (log lines, states, scores, scene loads, the
/// runs counted for the summary), and the check the first scene must pass.
void WireEvents(const Options& o, Session& s) {
  World& world = *s.world;
  if (s.events) {
    world.SetEventSink(s.events.get());
    s.eventLog = std::make_unique<EventLog>(world);
    Log::AddSink(s.eventLog.get());
  }
  RegisterAllComponents();
  Marvolt::InstallGameEventReporter(world);
  s.counter.world = &world;
  Marvolt::GameManager::GameStateChanged.Subscribe(&s.counter, &RunCounter::OnState);
  world.hooks().sceneLoaded = [&world](const std::string& name) { world.Emit("scene", {{"name", name}}); };
  // The scene the game starts with is its game scene, reloaded on restart; the intro is only a
  // way into the game scene, which is checked when the intro hands over.
  s.firstScene = FirstScene(o);
  world.SetSceneCheck(s.firstScene == "IntroScene" ? std::string("GameScene") : s.firstScene, Marvolt::CheckGameScene);
}

/// Without a usable folder the values still live in memory while the game runs: a store that
/// forgets writes would grant rewards again and again. A folder that cannot be locked (read-only)
/// is read, and written only once the lock can be had.
void OpenPreferences(const DataFolderUse& d, Session& s) {
  if (d.usable) {
    SqlitePreferences::Options po;
    po.mayWrite = [held = d.lock.get()] { return held->Hold(); };
    s.prefs = SqlitePreferences::Open(d.folder / "prefs.sqlite3", po);
  } else {
    s.prefs = SqlitePreferences::InMemory();
  }
  s.world->SetPreferences(s.prefs.get());
}

/// The headless side of the shared loop: every frame is exactly 1/fps.
class FixedPacer final : public FramePacer {
public:
  explicit FixedPacer(double frameSeconds) : frameSeconds_(frameSeconds) {}
  double BeginFrame() override { return frameSeconds_; }

private:
  double frameSeconds_;
};

/// Loads the first scene; false after the loader's line saying why.
bool LoadFirstScene(Session& s) {
  Log::Debug("start-up: world set up ", MsSince(s.processStart), " ms after start");
  const bool loaded = s.world->LoadSceneNow(s.firstScene);
  Log::Debug("start-up: scene '", s.firstScene, "' loaded ", MsSince(s.processStart), " ms after start");
  return loaded;
}

/// Runs the frames of the loaded scene, in the window or headless. The exit code so far.
int RunLoop(const Options& o, const Settings& settings, Session& s,
            std::chrono::steady_clock::time_point processStart) {
  // Scripted input replaces the window's; the built-in player reads whichever is there.
  InputSource* base = s.script ? static_cast<InputSource*>(&*s.script) : s.window.get();
  Autoplay autoplay(*s.world, base, FindAutoplaySkill(o.autoplaySkill).value_or(AutoplaySkill{}), o.seed);
  InputSource* input = o.autoplay ? static_cast<InputSource*>(&autoplay) : base;
  if (s.window) {
    WindowedSettings ws;
    ws.pauseInBackground = settings.pauseInBackground;
    ws.inputPollsWindow = !s.script;
    ws.frameTimes = &s.frameTimes;
    return RunWindowedLoop(*s.world, *s.window, *s.renderer, *input, *s.audioDevice, o, ws, processStart);
  }
  FixedPacer pacer(1.0 / o.fps);
  FrameLimits limits;
  limits.frames = o.frames;
  // Headless with no limit runs one minute of game time, so a bare run always ends.
  limits.seconds = (o.frames < 0 && o.seconds < 0) ? 60.0 : o.seconds;
  limits.frameSeconds = 1.0 / o.fps;
  RunFrames(*s.world, input, pacer, limits);
  return 0;
}

/// Ends the run's objects in the order a clean end needs; the preferences are saved once more
/// after the scene's last writes (components write as they are destroyed). The changes that
/// could not be saved.
std::size_t TearDown(Session& s) {
  Marvolt::GameManager::GameStateChanged.Unsubscribe(&s.counter, &RunCounter::OnState);
  Marvolt::RemoveGameEventReporter();
  SetAds(nullptr);
  s.houseAds.reset();
  s.world.reset();
  SetVideoBackend(nullptr);
  SetNotifications(nullptr);
  s.notifications.reset();
  s.native.reset();
  s.http.reset();
  s.audioDevice.reset();
  s.mixer.reset();
  s.prefs->Save();
  const std::size_t unsaved = s.prefs->UnsavedCount();
  s.prefs.reset();
  s.renderer.reset();
  s.window.reset();
  return unsaved;
}

/// What the run leaves: the quit event, the event file closed, the game saved. Turns a lost
/// event line or an unsaved change into a failure.
int Finish(const Options& o, int code, const DataFolderUse& d, Session& s) {
  World& world = *s.world;
  world.prefs().Save();
  s.counter.EndRun();
  const double meanRun = std::round(s.counter.MeanSeconds() * 1e3) / 1e3;
  nlohmann::ordered_json quit = {{"frames", long(world.time().frameCount)},
                                 {"time", std::round(world.time().time * 1e6) / 1e6},
                                 {"runs", s.counter.runs},
                                 {"meanRun", meanRun}};
  // Only a window has real frame times; headless frames all last 1/fps by definition.
  if (s.frameTimes.Count() > 0) {
    const auto ms = [](double v) { return std::round(v * 100.0) / 100.0; };
    quit["frameMedianMs"] = ms(s.frameTimes.Percentile(0.5));
    quit["frameP99Ms"] = ms(s.frameTimes.Percentile(0.99));
    const int cap = s.window ? FrameCap(world, *s.window, o.uncapped) : 0;
    if (cap > 0) quit["lateFrames"] = s.frameTimes.Longer(1000.0 / cap + kLateFrameMs);
  }
  world.Emit("quit", std::move(quit));
  // As the game reads them: a value no run or purchase can leave (a negative best) is held in range.
  const int best = ReadIntInRange(world.prefs(), "HIGHSCORE", 0, 0, INT_MAX);
  const int coins = ReadIntInRange(world.prefs(), "KORVA_COINS", 0, 0, INT_MAX);
  if (s.eventLog) Log::RemoveSink(s.eventLog.get());
  world.SetEventSink(nullptr);
  // An event file that lost lines has failed its run as surely as one never opened.
  if (s.events && !s.events->Close() && code == 0) code = 1;
  const std::size_t unsaved = TearDown(s);
  // Changes that could not be saved are lost with the process: that is a failure, not a summary.
  if (code == 0 && unsaved > 0) {
    Log::Error("prefs: ", unsaved, unsaved == 1 ? " change" : " changes", " could not be saved",
               d.usable ? " to " + (d.folder / "prefs.sqlite3").string() : std::string(), "; they are lost");
    code = 1;
  }
  if (code == 0)
    std::printf("runs: %d, best score: %d, coins: %d, mean run: %.1f s\n", s.counter.runs, best, coins, meanRun);
  return code;
}

}  // namespace

/// What a windowed start begins before anything else, each part on a thread of its own: the
/// font read and its glyphs baked (no GL needed), SDL's video (first, see SdlVideoStart), then
/// the window's libraries and the intro's video decoder while the world is built. Declared
/// before the session, so that SDL's video ends after the window.
struct WindowStart {
  std::future<std::unique_ptr<Font>> font;
  std::optional<SdlVideoStart> video;
  std::optional<LibraryPreload> preload;

  void Begin(const Options& o, std::chrono::steady_clock::time_point processStart) {
    font = std::async(std::launch::async, &GlRenderer::PrepareDefaultFont);
    video.emplace();
    Log::Debug("start-up: SDL video started ", MsSince(processStart), " ms after start");
    std::vector<std::filesystem::path> modules;
    if (FirstScene(o) == "IntroScene") modules.push_back(DefaultVideoModule());
    preload.emplace(true, std::move(modules));
  }
};

/// The windowed run from the built world on: the first scene loads on a thread of its own while
/// this one opens the window (nothing else touches the world or the mixer until it is done),
/// then the sound and the frames. The exit code.
int RunInWindow(const Options& o, const Settings& settings, const DataFolderUse& data, Session& s, WindowStart& start) {
  if (s.eventLog) s.eventLog->Lend();
  std::future<bool> loading = std::async(std::launch::async, [&s] {
    if (s.eventLog) s.eventLog->Borrow();
    return LoadFirstScene(s);
  });
  const bool windowOpen = OpenGameWindow(o, settings, s, start.font);
  const bool loaded = loading.get();
  if (s.eventLog) s.eventLog->TakeBack();
  // A window that cannot be had said why; nothing ran, so there is nothing to report.
  if (!windowOpen) {
    TearDown(s);
    return 1;
  }
  if (!loaded) return Finish(o, 1, data, s);
  // SDL's sound opens on a thread of its own (after the window's SDL set-up, never beside it),
  // off the way to the first frame.
  s.audioDevice = OpenAudioDeviceInBackground(*s.mixer);
  return Finish(o, RunLoop(o, settings, s, s.processStart), data, s);
}

int RunGame(const Options& o, std::chrono::steady_clock::time_point processStart) {
  LogLevel level = LogLevel::Info;
  ParseLogLevel(o.logLevel, level);
  Log::SetLevel(level);
  WindowStart start;
  if (!o.headless) start.Begin(o, processStart);
  DataFolderUse data;
  if (!OpenDataFolder(o, data)) return 1;
  const Settings settings = LoadSettings(GameAssetRoots(), data.UsableFolder(), o.config);
  Log::Debug("start-up: data folder and settings read ", MsSince(processStart), " ms after start");
  Session s;
  s.processStart = processStart;
  if (!OpenCommandLine(o, settings, data, s)) return 1;
  // The device goes before the mixer. Headless it is there before the world, as a recording
  // and the event file expect; the window's opens once the first scene has loaded.
  if (o.headless) s.audioDevice = OpenAudioDevice(*s.mixer, true);
  BuildWorld(o, settings, data, s);
  WireEvents(o, s);
  OpenPreferences(data, s);
  if (o.headless && !o.screenshot.empty()) Log::Info("--screenshot needs the window; ignored");
  if (!o.headless) SetVideoBackend(&s.video);
  s.native = std::make_unique<NativeSetup>(o.headless, data.UsableFolder(), [&s] { return s.window.get(); });
  s.houseAds = std::make_unique<Marvolt::HouseAdService>();
  if (!o.headless) {
    s.houseAds->Attach(s.world.get());
    SetAds(s.houseAds.get());
    s.houseAds->FetchPromoVideo();
    return RunInWindow(o, settings, data, s, start);
  }
  if (!LoadFirstScene(s)) return Finish(o, 1, data, s);
  return Finish(o, RunLoop(o, settings, s, processStart), data, s);
}

}  // namespace lb::app
