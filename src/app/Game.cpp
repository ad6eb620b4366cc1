// The only place that picks backends. Headless: a fixed clock of 1/fps a frame, scripted or
// built-in input, the event file, our mixer on the null audio device. Windowed: the SDL window
// with our OpenGL renderer, real time, SDL audio (GameWindow.cpp; --fixed-clock: the headless
// clock and sound). A build without the window's
// backends (LB_WINDOWED 0: the browser build's headless program) runs headless only, offline;
// the browser build's page program (LB_BROWSER 1) runs in the page on the browser's backends
// (GamePage.cpp), its leaderboard on the page's own origin.
#include "app/Game.h"

#include "app/AllComponents.h"
#include "app/Autoplay.h"
#include "app/FrameDriver.h"
#include "app/FrameTimeScript.h"
#include "app/GameSession.h"
#include "app/GameWorld.h"
#include "app/OutputFiles.h"
#include "app/ProcessGhostTrace.h"
#include "app/ReplayFolder.h"
#include "app/ReplayPlay.h"
#include "app/ReplayRecorder.h"
#include "app/SongSetup.h"
#include "audio/BackgroundMusicBrisko.h"
#include "course/GhostTrack.h"
#include "backends/headless/NullAudioDevice.h"
#include "game/GameEvents.h"
#include "game/GameScene.h"
#include "leaderboard/LeaderboardManagerCS.h"
#include "ui/DailyRunController.h"
#include "platform/Ads.h"
#include "platform/Files.h"
#include "platform/RunWatch.h"
#include "platform/StoredValues.h"
#include "platform/Video.h"
#if LB_WINDOWED
#include "backends/curl/CurlHttpClient.h"
#elif LB_BROWSER
#include "backends/web/WebHttpClient.h"
#include "backends/web/WebPage.h"
#else
#include "backends/headless/NullHttpClient.h"
#endif

#include <climits>
#include <cstdio>
#include <cmath>
#include <optional>

namespace lb::app {

namespace {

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

/// --frame-times, read before the run; false after its error line.
bool OpenFrameTimes(const Options& o, std::map<long, double>& into) {
  if (o.frameTimes.empty()) return true;
  if (!o.headless) {
    Log::Info("--frame-times sets headless frames; ignored with the window");
    return true;
  }
  auto times = ReadFrameTimes(o.frameTimes);
  if (times) into = std::move(*times);
  return times.has_value();
}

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
  return !settings.configFailed && OpenCommandLineFiles(o, d.folder, *s.mixer, s.events, s.script) &&
         OpenFrameTimes(o, s.scriptedFrameTimes);
}

/// The file named by --song as the library keeps it (absolute).
std::string SongFile(const std::string& song) {
  std::error_code ec;
  return std::filesystem::absolute(song, ec).lexically_normal().string();
}

/// The song library on the data folder and the music folder, with --song added. Headless, the
/// songs are analysed before the first frame, so that a run is the same whatever the machine's
/// speed; in the window they are analysed while the game runs. False after an error line.
bool OpenSongs(const Options& o, const Settings& settings, const DataFolderUse& d, Session& s) {
#if LB_WINDOWED
  const std::filesystem::path musicFolder = MusicFolderSetting(settings.all, !o.headless);
#else
  // This build decodes no imported song yet (their decoder is FFmpeg's) and has no thread for
  // the library's analysis: it plays the game's own songs only.
  if (!o.song.empty()) {
    Log::Error("--song ", o.song, ": this build cannot play imported songs yet");
    return false;
  }
  if (!MusicFolderSetting(settings.all, false).empty()) Log::Info("songs: this build reads no music folder; ignored");
  const std::filesystem::path musicFolder;
#endif
  s.songs = std::make_unique<SongSetup>(d.UsableFolder(), musicFolder);
  Marvolt::SongLibrary& library = s.songs->library();
  if (!o.song.empty() && !library.Add(o.song)) {
    Log::Error("--song ", o.song, ": no such file");
    return false;
  }
  if (o.headless && !library.WaitIdle(600.0)) Log::Warning("songs: analysis still under way after 10 minutes");
  return true;
}

/// The world on its asset folders, with the settings, HTTP, the data folder and the reminder
/// schedule; the end of each frame pulls the audio and polls the reminders.
void BuildWorld(const Options& o, const Settings& settings, const DataFolderUse& d, Session& s) {
#if LB_WINDOWED
  s.http = std::make_unique<CurlHttpClient>(settings.http);
#elif LB_BROWSER
  s.http = std::make_unique<WebHttpClient>(settings.http);
#else
  // No HTTP client in this build yet: the game behaves as one that is offline.
  (void)settings;
  s.http = std::make_unique<NullHttpClient>();
#endif
  s.homeAudio = std::make_unique<ChannelGroup>(*s.mixer);
  s.world = MakeGameWorld(GameAssetRoots(), o.seed, *s.homeAudio);
  s.theater = std::make_unique<WatchTheater>(*s.world, *s.homeAudio, *s.mixer);
  SetRunWatcher(s.theater.get());
  s.world->SetSettings(settings.all);
  s.world->SetHttp(s.http.get());
  if (o.clockAt >= 0) {
    s.clockAt = std::make_unique<ManualClock>(o.clockAt, 0);
    s.world->SetClock(s.clockAt.get());
  }
  if (d.usable) s.world->SetDataFolder(d.folder);
  // The reminder schedule lives in the data folder; headless runs keep it but show nothing.
  if (d.usable) {
    s.notifications = std::make_unique<DesktopNotificationService>(d.folder / "notifications.json", s.world->clock());
    if (o.headless) s.notifications->deliver = nullptr;
#if LB_BROWSER
    // Shown while the page is open, once the player has allowed them (asked on a tap).
    else
      s.notifications->deliver = [](const LocalNotification& n) {
        const std::string title = n.androidContentTitle.empty() ? std::string("Lanebeat") : n.androidContentTitle;
        if (!web::ShowNotification(title, n.alertBody)) Log::Info("notifications: not allowed in this page; not shown");
      };
#endif
    SetNotifications(s.notifications.get());
  }
  // The window's device opens after the first scene has loaded, before any frame runs.
  s.world->hooks().endOfFrame = [&device = s.audioDevice, n = s.notifications.get(), songs = s.songs.get()](float dt) {
    device->EndFrame(dt);
    if (n) n->Poll();
    if (songs) songs->library().Poll();
  };
}

/// The event file and the game's reports into it (log lines, states, scores, scene loads, the
/// runs counted for the summary), and the check the first scene must pass.
void WireEvents(const Options& o, Session& s) {
  World& world = *s.world;
  s.tap = std::make_unique<ReplayTap>(s.events.get());
  world.SetEventSink(s.tap.get());
  if (s.events) {
    s.eventLog = std::make_unique<EventLog>(world);
    Log::AddSink(s.eventLog.get());
  }
  RegisterAllComponents();
  Marvolt::InstallGameEventReporter(world);
  s.counter.world = &world;
  Marvolt::LeaderboardManagerCS::latestRunReplay = [&s] { return s.lastRunReplay; };
#if !LB_BROWSER
  // The daily course's ghosts of other sessions are this program again, playing their replays
  // (a page starts no processes: it races no ghost of another session).
  if (std::string self = OwnProgram(); !self.empty())
    Marvolt::DailyRunController::traceReplay = ProcessGhostTracer(std::move(self));
#endif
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
#if LB_BROWSER
  s.persistentPrefs = std::make_unique<PersistentPreferences>(*s.prefs);
  s.recordedPrefs = std::make_unique<RecordingPreferences>(*s.persistentPrefs);
#else
  s.recordedPrefs = std::make_unique<RecordingPreferences>(*s.prefs);
#endif
  s.world->SetPreferences(s.recordedPrefs.get());
  if (d.usable) s.replays = d.folder / "replays";
}

/// The runner's track of a replay's last run, for a game that shows it as a ghost.
bool WriteGhostTrack(const std::string& path, Marvolt::GhostTrack track, int score) {
  track.score = score;
  std::string error;
  if (WriteFileWhole(path, track.Encode(), ".tmp", error)) return true;
  Log::Error("--ghost-track ", path, ": ", error);
  return false;
}

/// --replay FILE: plays the recorded session headless (no data folder, no window) and prints
/// what it reached. 1 when the file cannot be played or does not reach what it recorded.
int PlayReplayFile(const Options& o) {
  Replay replay;
  std::string error;
  if (!ReadReplayFile(o.replay, replay, error)) {
    Log::Error("--replay ", o.replay, ": ", error);
    return 1;
  }
  if (replay.gameVersion != GameVersion())
    Log::Warning("--replay ", o.replay, ": recorded by game version ", replay.gameVersion, ", this is ", GameVersion());
  std::unique_ptr<JsonLinesSink> events;
  if (!o.events.empty() && !(events = JsonLinesSink::Open(o.events))) return 1;
  Marvolt::GhostSampler ghost;
  std::function<void(World&)> onFrame;
  if (!o.ghostTrack.empty()) onFrame = [&ghost](World& w) { ghost.Frame(w.time().deltaTime); };
  const ReplayResult r = PlayReplay(replay, events.get(), onFrame);
  if (events && !events->Close()) return 1;
  if (!r.error.empty()) Log::Error("--replay ", o.replay, ": its song cannot be played: ", r.error);
  if (!r.loaded) return 1;
  if (!o.ghostTrack.empty() && !WriteGhostTrack(o.ghostTrack, ghost.track(), r.reached.score)) return 1;
  std::printf("%s\n", ReplayLine(r).c_str());
  if (!(r.reached == replay.claim)) {
    Log::Error("--replay ", o.replay, ": reached score ", r.reached.score, ", ", r.reached.deaths, " deaths, ",
               r.reached.coins, " coins; the file recorded ", replay.claim.score, ", ", replay.claim.deaths, ", ",
               replay.claim.coins);
    return 1;
  }
  return 0;
}

}  // namespace

int MsSince(std::chrono::steady_clock::time_point start) {
  return int(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() + 0.5);
}

std::string FirstScene(const Options& o) { return !o.headless && !o.sceneGiven ? std::string("IntroScene") : o.scene; }

/// Loads the first scene; false after the loader's line saying why.
bool LoadFirstScene(Session& s) {
  Log::Debug("start-up: world set up ", MsSince(s.processStart), " ms after start");
  const bool loaded = s.world->LoadSceneNow(s.firstScene);
  Log::Debug("start-up: scene '", s.firstScene, "' loaded ", MsSince(s.processStart), " ms after start");
  return loaded;
}

std::unique_ptr<ReplayRecorder> MakeRecorder(const Options& o, Session& s, InputSource* input, FramePacer& pacer) {
  auto recorder = std::make_unique<ReplayRecorder>(*s.world, SessionReplayBase(o.seed, *s.world, FirstScene(o)), input,
                                                   pacer, *s.tap, s.recordedPrefs.get(), !o.headless, s.mixer.get());
  recorder->onRun = [&s, said = false](const Replay& r) mutable {
    // A run on an imported song is played again from the analysis the replay carries, under the
    // file the session began with: a session that chose its song later, played two of them or
    // began a run before the analysis was whole could not be, and is neither kept nor uploaded.
    if (s.tap->playedImported() && (r.songAnalysis.empty() || ReplaySongFile(r) != s.tap->importedPath())) {
      if (!said) Log::Info("replay: this session's runs on imported songs cannot be played again; not kept");
      said = true;
      s.lastRunReplay.clear();
      return;
    }
    s.lastRunReplay = EncodeReplay(r);
    if (!s.replays.empty()) KeepRunReplay(s.replays, r, s.tap->dailyDay());
  };
  return recorder;
}

long RecordFrames(const Options& o, Session& s, InputSource* input, FramePacer& pacer, const FrameLimits& limits) {
  const std::unique_ptr<ReplayRecorder> recorder = MakeRecorder(o, s, input, pacer);
  // A watched run plays under the recorder: its frames are not the session's.
  s.theater->SetLoop(s.viewerInput, &pacer, s.drawWorld, s.audioDevice.get());
  const long frames = RunFrames(*s.world, recorder.get(), *recorder, limits, s.theater.get());
  recorder->Finish();
  return frames;
}

int RunLoop(const Options& o, const Settings& settings, Session& s) {
  // Scripted input replaces the window's; the built-in player reads whichever is there.
#if LB_WINDOWED
  InputSource* base = s.script ? static_cast<InputSource*>(&*s.script) : s.window.get();
#else
  InputSource* base = s.script ? &*s.script : nullptr;
#endif
  Autoplay autoplay(*s.world, base, FindAutoplaySkill(o.autoplaySkill).value_or(AutoplaySkill{}), o.seed);
  InputSource* input = o.autoplay ? static_cast<InputSource*>(&autoplay) : base;
  s.viewerInput = base;
#if LB_WINDOWED
  if (s.window) return RunWindowFrames(o, settings, s, *input);
#else
  (void)settings;
#endif
  ScriptedPacer pacer(1.0 / o.fps, s.scriptedFrameTimes);
  FrameLimits limits;
  limits.frames = o.frames;
  // Headless with no limit runs one minute of game time, so a bare run always ends.
  limits.seconds = (o.frames < 0 && o.seconds < 0) ? 60.0 : o.seconds;
  limits.frameSeconds = 1.0 / o.fps;
  // Every session is recorded; each game over keeps a replay of it up to then.
  RecordFrames(o, s, input, pacer, limits);
  return 0;
}

/// The preferences are saved once more after the scene's last writes (components write as they
/// are destroyed).
std::size_t TearDown(Session& s) {
  Marvolt::GameManager::GameStateChanged.Unsubscribe(&s.counter, &RunCounter::OnState);
  Marvolt::RemoveGameEventReporter();
  Marvolt::LeaderboardManagerCS::latestRunReplay = nullptr;
  Marvolt::DailyRunController::traceReplay = nullptr;
  SetAds(nullptr);
  s.houseAds.reset();
  SetRunWatcher(nullptr);
  s.theater.reset();
  s.world.reset();
  SetVideoBackend(nullptr);
  SetNotifications(nullptr);
  s.notifications.reset();
  s.native.reset();
  s.http.reset();
  s.audioDevice.reset();
  s.homeAudio.reset();
  s.mixer.reset();
  s.songs.reset();
  s.prefs->Save();
  const std::size_t unsaved = s.prefs->UnsavedCount();
  s.prefs.reset();
#if LB_WINDOWED || LB_BROWSER
  s.renderer.reset();
  s.window.reset();
#endif
  return unsaved;
}

/// Turns a lost event line or an unsaved change into a failure.
int Finish(const Options& o, int code, const DataFolderUse& d, Session& s) {
  World& world = *s.world;
  world.prefs().Save();
  s.counter.EndRun();
  const double meanRun = std::round(s.counter.MeanSeconds() * 1e3) / 1e3;
  nlohmann::ordered_json quit = {{"frames", long(world.time().frameCount)},
                                 {"time", std::round(world.time().time * 1e6) / 1e6},
                                 {"runs", s.counter.runs},
                                 {"meanRun", meanRun}};
#if LB_WINDOWED
  // Only a window has real frame times; headless frames all last 1/fps by definition.
  if (s.frameTimes.Count() > 0) {
    const auto ms = [](double v) { return std::round(v * 100.0) / 100.0; };
    quit["frameMedianMs"] = ms(s.frameTimes.Percentile(0.5));
    quit["frameP99Ms"] = ms(s.frameTimes.Percentile(0.99));
    const int cap = WindowFrameCap(o, s);
    if (cap > 0) quit["lateFrames"] = s.frameTimes.Longer(1000.0 / cap + kLateFrameMs);
  }
#else
  (void)o;
#endif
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

int RunGame(const Options& o, std::chrono::steady_clock::time_point processStart) {
  LogLevel level = LogLevel::Info;
  ParseLogLevel(o.logLevel, level);
  Log::SetLevel(level);
  if (!o.replay.empty()) return PlayReplayFile(o);
#if LB_WINDOWED
  WindowStart start;
  if (!o.headless) start.Begin(o, processStart);
#elif !LB_BROWSER
  if (!o.headless) {
    Log::Error("this program has no window; run it with --headless");
    return 2;
  }
#endif
#if LB_BROWSER
  LinkPackedDuplicates(LB_GENERATED_ASSET_DIR);
  // The page's frames run after this call has returned (the browser calls them), so what they
  // use lives on.
  static DataFolderUse data;
  static Settings settings;
  static Session s;
#else
  DataFolderUse data;
#endif
  if (!OpenDataFolder(o, data)) return 1;
#if LB_BROWSER
  settings = LoadSettings(GameAssetRoots(), data.UsableFolder(), o.config);
  // The leaderboard is the server that serves the page.
  if (const std::string origin = web::PageOrigin(); !origin.empty()) settings.all["leaderboard"]["baseUrl"] = origin;
#else
  const Settings settings = LoadSettings(GameAssetRoots(), data.UsableFolder(), o.config);
#endif
  Log::Debug("start-up: data folder and settings read ", MsSince(processStart), " ms after start");
#if !LB_BROWSER
  Session s;
#endif
  s.processStart = processStart;
  if (!OpenCommandLine(o, settings, data, s)) return 1;
  if (!OpenSongs(o, settings, data, s)) return 1;
  // The device goes before the mixer. Headless it is there before the world, as a recording
  // and the event file expect; the window's opens once the first scene has loaded.
  if (o.headless) s.audioDevice = std::make_unique<NullAudioDevice>(*s.mixer);
  BuildWorld(o, settings, data, s);
  WireEvents(o, s);
  OpenPreferences(data, s);
  // The song named on the command line is the one chosen for this run (and after it), as if
  // chosen before the session: the store under the recorder takes it, so a replay has it too.
  if (!o.song.empty()) s.prefs->SetString(Marvolt::BackgroundMusicBrisko::kChosenFileKey, SongFile(o.song));
  if (o.headless && !o.screenshot.empty()) Log::Info("--screenshot needs the window; ignored");
#if LB_WINDOWED || LB_BROWSER
  if (!o.headless) SetVideoBackend(&s.video);
  s.native = std::make_unique<NativeSetup>(o.headless, data.UsableFolder(),
                                           [&session = s] { return session.window.get(); });
#else
  s.native = std::make_unique<NativeSetup>(true, data.UsableFolder(), []() -> SdlWindow* { return nullptr; });
#endif
  s.houseAds = std::make_unique<Marvolt::HouseAdService>();
#if LB_WINDOWED
  if (!o.headless) {
    s.houseAds->Attach(s.world.get());
    SetAds(s.houseAds.get());
    s.houseAds->FetchPromoVideo();
    return RunInWindow(o, settings, data, s, start);
  }
#elif LB_BROWSER
  if (!o.headless) {
    s.houseAds->Attach(s.world.get());
    SetAds(s.houseAds.get());
    s.houseAds->FetchPromoVideo();
    return RunInPage(o, settings, data, s);
  }
#endif
  if (!LoadFirstScene(s)) return Finish(o, 1, data, s);
  return Finish(o, RunLoop(o, settings, s), data, s);
}

}  // namespace lb::app
