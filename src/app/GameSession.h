// One run of the game as Game.cpp (every build) and GameWindow.cpp (the builds with a window)
// share it: the data folder in use, the runs counted for the summary, and everything a run
// owns, declared so that what is made later goes first. LB_WINDOWED is 0 in a build without
// the window's backends (the browser build's headless program).
#pragma once

#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/FrameDriver.h"
#include "app/FrameTimes.h"
#include "app/LogFile.h"
#include "app/NativeSetup.h"
#include "app/ReplayPrefs.h"
#include "app/ReplayTap.h"
#include "app/Settings.h"
#include "app/SongSetup.h"
#include "backends/headless/JsonLinesSink.h"
#include "backends/headless/ManualClock.h"
#include "backends/headless/ScriptedInput.h"
#include "backends/mixer/Mixer.h"
#include "backends/notify/DesktopNotifications.h"
#include "backends/sqlite/SqlitePreferences.h"
#include "game/GameManager.h"
#include "platform/Http.h"
#include "services/HouseAds.h"
#if LB_WINDOWED
#include "app/LibraryPreload.h"
#include "app/WindowedLoop.h"
#include "backends/ffmpeg/VideoModule.h"
#include "backends/gl/GlRenderer.h"
#include "backends/sdl/SdlWindow.h"
#endif

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace lb::app {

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
  /// The song decoder, analyser and library; outlive the mixer, whose streams read songs.
  std::unique_ptr<SongSetup> songs;
  std::unique_ptr<ManualClock> clockAt;  ///< --clock-at: the clock the world reads; outlives it
  std::unique_ptr<Mixer> mixer;          ///< outlives the world: its channels belong to scene objects
  std::unique_ptr<JsonLinesSink> events;
  std::optional<ScriptedInput> script;
#if LB_WINDOWED
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<GlRenderer> renderer;
#endif
  std::unique_ptr<AudioDevice> audioDevice;
  std::unique_ptr<SqlitePreferences> prefs;
  std::unique_ptr<RecordingPreferences> recordedPrefs;  ///< the store as the world sees it
  std::unique_ptr<ReplayTap> tap;                       ///< every event passes it on to the file
  std::filesystem::path replays;                        ///< DATA/replays; empty: none kept
  std::string lastRunReplay;                            ///< the file of the run that ended last
  std::unique_ptr<HttpClient> http;                     ///< outlives the world: requests under way end unreported
  std::unique_ptr<DesktopNotificationService> notifications;
#if LB_WINDOWED
  /// Videos are decoded in the window only (the decoder loads with the first one); headless
  /// players keep time.
  LazyVideoBackend video;
#endif
  std::unique_ptr<World> world;
  std::unique_ptr<EventLog> eventLog;
  std::unique_ptr<NativeSetup> native;
  /// Our own ads, in the window only: a headless run stays without ads, so its runs and events
  /// keep to the game alone.
  std::unique_ptr<Marvolt::HouseAdService> houseAds;
  RunCounter counter;
  std::map<long, double> scriptedFrameTimes;  ///< --frame-times
  FrameTimes frameTimes;                      ///< the window's real frame times, for the quit event
  std::string firstScene;
  std::chrono::steady_clock::time_point processStart;
};

/// Milliseconds since the process started, for the start-up lines at debug level.
int MsSince(std::chrono::steady_clock::time_point start);
/// The window opens on the intro unless a scene is named; headless runs go straight to the game.
std::string FirstScene(const Options& o);
/// Loads the first scene; false after the loader's line saying why.
bool LoadFirstScene(Session& s);
/// Runs the frames on the pacer with the session's recorder in between: each game over keeps a
/// replay of the session up to then. The frames run.
long RecordFrames(const Options& o, Session& s, InputSource* input, FramePacer& pacer, const FrameLimits& limits);
/// Runs the frames of the loaded scene, in the window or headless. The exit code so far.
int RunLoop(const Options& o, const Settings& settings, Session& s);
/// Ends the run's objects in the order a clean end needs. The changes that could not be saved.
std::size_t TearDown(Session& s);
/// What the run leaves: the quit event, the event file closed, the game saved. The exit code.
int Finish(const Options& o, int code, const DataFolderUse& d, Session& s);

#if LB_WINDOWED
/// What a windowed start begins before anything else, each part on a thread of its own: the
/// font read and its glyphs baked (no GL needed), SDL's video (first, see SdlVideoStart), then
/// the window's libraries and the intro's video decoder while the world is built. Declared
/// before the session, so that SDL's video ends after the window.
struct WindowStart {
  std::future<std::unique_ptr<Font>> font;
  std::optional<SdlVideoStart> video;
  std::optional<LibraryPreload> preload;

  void Begin(const Options& o, std::chrono::steady_clock::time_point processStart);
};

/// The windowed run from the built world on (see GameWindow.cpp). The exit code.
int RunInWindow(const Options& o, const Settings& settings, const DataFolderUse& data, Session& s, WindowStart& start);
/// The window's frames; the exit code.
int RunWindowFrames(const Options& o, const Settings& settings, Session& s, InputSource& input);
/// The frame cap the quit event measures late frames against; 0 without a window.
int WindowFrameCap(const Options& o, const Session& s);
#endif

}  // namespace lb::app
