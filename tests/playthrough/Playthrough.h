// The play-through harness: the real game scene with its real templates and layout, driven only
// the way a player drives it. Presses land at the on-screen rectangle of a named element (found
// from the interface layout, as the built-in player finds its buttons), keys go in as key
// presses, and time passes as frames. Headless by default; in the window (an SDL window under
// X, a private Xvfb when there is no display) every frame is drawn too, and a failing test keeps
// a screenshot.
#pragma once

#include "support/MemoryEvents.h"
#include "support/TempDir.h"

#include "backends/headless/ManualClock.h"
#include "backends/headless/ScriptedNativeServices.h"
#include "services/HouseAds.h"
#include "backends/headless/ScriptedWebView.h"

#include "platform/Input.h"
#include "platform/World.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lb {
class Mixer;
class AudioDevice;
class SdlWindow;
class GlRenderer;
class SceneRenderer;
class FrameDrawer;
class LazyVideoBackend;
namespace app {
class SongSetup;
}
}  // namespace lb
namespace Marvolt {
class SongLibrary;
}

namespace lbtest {

struct PlayOptions {
  /// Draw every frame into an SDL window (skipped without an X server or Xvfb).
  bool window = false;
  /// The drawable in pixels.
  glm::ivec2 screen{540, 960};
  /// Frames per second of game time.
  int fps = 30;
  uint64_t seed = 3;
  /// Stored before the first launch, as a player's earlier sessions would have left them.
  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
  /// The game's settings, as settings.json would give them ({"leaderboard": {"baseUrl": ...}}).
  nlohmann::json settings = nlohmann::json::object();
  /// The scene Launch starts with (the window's game starts with the intro).
  std::string scene = "GameScene";
  /// The desktop's own ads (the house-ad service), as the windowed game has them; otherwise the
  /// game has no ads unless the test sets a service of its own.
  bool houseAds = false;
  /// The wall clock standing at this UTC moment (ticks); unset: the machine's clock.
  std::optional<int64_t> clockUtcTicks;
};

class Playthrough {
public:
  explicit Playthrough(PlayOptions options = {});
  ~Playthrough();
  Playthrough(const Playthrough&) = delete;
  Playthrough& operator=(const Playthrough&) = delete;

  /// False (with the reason) when the window was asked for and no display can be had.
  bool Ready(std::string& why) const;
  /// Starts the game: preferences from the data folder, the first scene (the options'), one
  /// frame. In the window videos are decoded as the game decodes them.
  void Launch();
  /// Quits (everything saved) and starts again on the same data folder.
  void Relaunch();
  /// The settings of the next launch, as an edited settings.json would give them.
  void SetSettings(nlohmann::json settings) { options_.settings = std::move(settings); }

  // ---- What the player does ----
  void Frames(int n = 1);
  void Seconds(double s) { Frames(int(s * options_.fps + 0.5)); }
  /// Runs frames until `done` holds, at most `seconds`; false when it never did.
  bool WaitUntil(const std::function<bool()>& done, double seconds);
  /// Presses at the centre of the element at `path` and releases one frame later. False (and a
  /// test failure naming it) when the element is not on screen. `path` starts at a scene root
  /// ("Canvas/MenuButtons/SettingsBtn"); a popup is reached as "Popups/PopupSongs/...".
  bool Tap(const std::string& path);
  /// The same at a point of the drawable (pixels, origin top left).
  void TapAt(glm::vec2 point);
  /// A press and its release inside one frame, as a quick mouse click reaches the window.
  void ClickAt(glm::vec2 point);
  /// A finger put down at `from`, moved in a straight line to `to` over `frames`, then lifted.
  void Drag(glm::vec2 from, glm::vec2 to, int frames = 10);
  /// One press of `key` (down this frame, up the next).
  void Press(lb::Key key);
  /// `key` held down for `frames` frames, then let go.
  void Hold(lb::Key key, int frames);
  /// Types `text` in one frame, as the keyboard's text input would give it.
  void Type(const std::string& text);
  /// Drops the file `path` on the window in one frame, as the system's file drop gives it.
  void Drop(const std::string& path);
  /// Waits (real time, up to `seconds`) until the song library has analysed every song it
  /// knows, then runs one frame; false when it had not by then.
  bool WaitForSongs(double seconds = 60.0);
  /// The song library of this launch (songs from the settings' music.folder only: a test never
  /// reads the player's own music).
  Marvolt::SongLibrary& songs();
  /// The window takes a new size (the drawable's, in pixels), as a player's resize gives it.
  void Resize(glm::ivec2 size);
  /// The window goes to the background or comes back, as the windowed loop reports it.
  void LoseFocus();
  void RegainFocus();

  // ---- What the player sees ----
  /// The object at `path`, shown or hidden; nullptr when there is none.
  lb::GameObject* Find(const std::string& path) const;
  /// True when the element at `path` is active in the hierarchy and not scaled away.
  bool Shown(const std::string& path) const;
  /// The names, among `names` (children of the main canvas), that are shown, space-separated.
  std::string ShownOf(const std::vector<std::string>& names, const std::string& parent = "Canvas") const;
  /// The popups open now (children of the popup layer), by name, space-separated.
  std::string OpenPopups() const;
  /// The text of the label at `path` ("" when there is none).
  std::string TextOf(const std::string& path) const;
  /// The `op` values of the `ui` events since `since` (an index into events().lines).
  std::vector<std::string> UiOps(std::size_t since = 0) const;
  std::size_t EventCount() const { return events_.lines.size(); }
  const MemoryEvents& events() const { return events_; }
  /// The game's state as a name ("Prepare", "Playing", "GameOver"), "" without a game manager.
  std::string State() const;
  lb::Preferences& prefs() { return world_->prefs(); }
  lb::World& world() { return *world_; }
  bool Quit() const { return quit_; }
  /// The native services the game uses here: scripted, recording what it asked for.
  lb::ScriptedNativeServices& native() { return native_; }
  /// The house-ad service (in use with `houseAds`).
  Marvolt::HouseAdService& houseAds() { return houseAds_; }
  /// The web views the game opens here: scripted, recording loads; SendFromPage presses the
  /// page's own buttons.
  lb::ScriptedWebViewService& webViews() { return webViews_; }
  const lb::test::TempDir& dir() const { return dir_; }

  /// The colour of the window's last frame at `at` (pixels, origin top left); false headless.
  bool Pixel(glm::ivec2 at, glm::ivec3& rgb);
  /// Writes the window's last frame to `file`; false headless.
  bool Screenshot(const std::string& file);
  /// Where failing tests keep their screenshots: $LB_TESTSHOTS, else build/testshots.
  static std::string ShotFolder();

private:
  void Step(lb::InputState& state);
  void Shutdown();

  PlayOptions options_;
  lb::test::TempDir dir_;
  MemoryEvents events_;
  std::unique_ptr<lb::HttpClient> http_;
  lb::ScriptedNativeServices native_;
  Marvolt::HouseAdService houseAds_;
  lb::ScriptedWebViewService webViews_;
  std::unique_ptr<lb::Preferences> prefs_;
  std::unique_ptr<lb::app::SongSetup> songs_;  // outlives the mixer, whose streams read songs
  std::unique_ptr<lb::Mixer> mixer_;
  std::unique_ptr<lb::AudioDevice> audio_;
  std::unique_ptr<lb::SdlWindow> window_;
  std::unique_ptr<lb::GlRenderer> renderer_;
  std::unique_ptr<lb::SceneRenderer> sceneRenderer_;
  std::unique_ptr<lb::FrameDrawer> frames_;
  std::unique_ptr<lb::LazyVideoBackend> video_;
  std::unique_ptr<lb::ManualClock> clock_;  // outlives the world that reads it
  std::unique_ptr<lb::World> world_;
  lb::InputState input_;
  std::string windowError_;
  long frame_ = 0;
  bool quit_ = false;
};

}  // namespace lbtest
