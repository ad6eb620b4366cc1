// The running game: scene objects, the frame loop, templates and scenes, and the engine
// services (time, random, input, preferences, event stream) that components reach through it.
//
// One frame, in order. This is the one description of it; World::RunFrame is the code and
// tests/engine/FrameOrderTest.cpp pins it.
//   1. The input is stored and the pad's meaning applied; HTTP is polled, so a completed request
//      is reported and wakes its routine in this frame, and the web views are pumped (their
//      callbacks run here, also on a paused frame). A paused frame otherwise only renders and
//      flushes the event stream; game time stands still.
//   2. Game time advances (the first frame runs at 0); the pointer and keys go to the interface.
//   3. Physics, once per fixed step the accumulator holds (0, 1 or more a frame): FixedUpdate,
//      the physics step, its trigger and collision callbacks, routines waiting for a fixed step.
//   4. Update: pending Starts, Update, routines waiting for the next frame, seconds of game or
//      real time or a condition, delayed calls that are due, LateUpdate.
//   5. The render hook.
//   6. Routines waiting for the end of the frame.
//   7. Destructions that are due, then a pending scene load (the sceneLoaded hook runs before
//      the new scene's objects wake).
//   8. The end-of-frame hook (the audio pull), then the preferences commit.
//   9. The frame count goes up and the event stream is flushed, so the event file holds whole
//      frames.
#pragma once

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/EventStream.h"
#include "platform/GameObject.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Json.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/SettingTable.h"
#include "platform/Time.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lb {

class RoutineScheduler;
class PhysicsScene;
class InterfaceSystem;
class SceneLoader;

/// Hooks the app and the backends fill to take part in the frame. Each may be empty.
struct FrameHooks {
  std::function<void()> render;
  std::function<void(float dt)> endOfFrame;  ///< audio pull and the like, after destructions
  std::function<void(const std::string&)> sceneLoaded;
  std::function<void(bool begin)> fixedPhase;  ///< around the physics phase (profiling), begin then end
};

/// What a scene check found wrong: the object (a path) and the problem. An empty problem: fine.
struct SceneProblem {
  std::string object;
  std::string problem;
};
/// Looks over a scene's top-level objects once they are built and their references resolved,
/// before anything in them wakes.
using SceneCheck = std::function<SceneProblem(const std::vector<GameObject*>& roots)>;

struct WorldConfig {
  /// Folders searched, in order, for scenes/NAME.json and templates/NAME.json.
  std::vector<std::filesystem::path> assetRoots;
  uint64_t seed = 1;
  /// Layer names 0-31 (empty names are unused layers); assets' project.json replaces them.
  std::array<std::string, 32> layers{"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
};

class World {
public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- Services ----
  const TimeState& time() const { return time_; }
  Random& random() { return random_; }
  /// The wall clock and local time zone; the device's own until one is set. Not owned.
  Clock& clock() const { return *clock_; }
  void SetClock(Clock* clock);
  const InputState& input() const { return input_; }
  /// The preferences store; a store that keeps nothing until one is set. Not owned.
  Preferences& prefs() { return *prefs_; }
  void SetPreferences(Preferences* prefs);
  /// Where events go; nowhere until a sink is set. Not owned.
  void SetEventSink(EventSink* sink) { events_ = sink; }
  bool HasEventSink() const { return events_ != nullptr; }
  /// Whether an event of this name would be written anywhere; check it before building the
  /// fields of a frequent one.
  bool WantsEvent(std::string_view name) const { return events_ && events_->Wants(name); }
  void Emit(std::string_view name, const nlohmann::ordered_json& fields = {});
  /// The audio service; one that plays nothing until one is set. Not owned.
  Audio& audio() { return *audio_; }
  void SetAudio(Audio* audio);
  /// HTTP requests, polled at the start of each frame; one that fails every request until a
  /// client is set. Not owned. Each completed request is reported as an `http` event.
  HttpClient& http() { return *http_; }
  void SetHttp(HttpClient* client);
  /// The game's writable data folder; empty when the game has none (nothing is kept then).
  const std::filesystem::path& dataFolder() const { return dataFolder_; }
  void SetDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }
  /// The merged settings (settings.json and --config); an empty object until the app sets them.
  /// Read them through SettingTable.h (Setting, SettingText, ...), which gives the defaults.
  const nlohmann::json& settings() const { return settings_; }
  /// Checked against the settings table first: a bad value goes with one warning.
  void SetSettings(nlohmann::json settings) {
    CheckSettings(settings);
    settings_ = std::move(settings);
  }
  /// Physics: bodies, colliders, queries; a world where nothing collides until a backend is set.
  PhysicsScene& physics() { return *physics_; }
  /// The interface: canvas layout, pointer routing to buttons, drawing of images and texts.
  InterfaceSystem& interface() const { return *interface_; }
  /// The drawable's size in pixels, which pointer positions share (default 540x960). The app
  /// sets it when the window changes; layout reads it.
  void SetScreenSize(glm::ivec2 size) { screenSize_ = size; }
  glm::ivec2 ScreenSize() const { return screenSize_; }
  /// Global shader values by name ("_CamPos"), read by the renderer.
  void SetGlobalVector(const std::string& name, const glm::vec4& value) { globals_[name] = value; }
  glm::vec4 GetGlobalVector(std::string_view name) const {
    auto it = globals_.find(name);
    return it == globals_.end() ? glm::vec4(0.0f) : it->second;
  }
  /// Every global shader vector set so far, by name (the renderer forwards them each frame).
  const std::map<std::string, glm::vec4, std::less<>>& globalVectors() const { return globals_; }
  FrameHooks& hooks() { return hooks_; }
  const WorldConfig& config() const { return config_; }
  int LayerByName(std::string_view name) const;
  const std::string& LayerName(int layer) const;

  /// The frame-rate cap the game asks for (-1: none). The app applies it.
  int targetFrameRate = -1;
  void SetTimeScale(float scale) { time_.timeScale = scale < 0.0f ? 0.0f : scale; }
  /// The engine's own pause (window in the background): game time stops, nothing updates.
  /// A change is told to `applicationPaused` first, while the game can still react to it.
  void SetPaused(bool paused) {
    if (paused == paused_) return;
    applicationPaused.Raise(paused);
    paused_ = paused;
  }
  bool paused() const { return paused_; }
  /// Raised with the new value when the engine's pause changes (the window lost or got focus).
  Event<bool> applicationPaused;
  /// The game asks to end (a confirmed quit); the app's loop stops after this frame.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // ---- The frame ----
  /// Runs one frame with `input`, after `realDelta` seconds of real time.
  void RunFrame(const InputState& input, double realDelta);
  /// The unscaled clock (`TimeState::unscaledTime`) of the frame that RunFrame would run next
  /// after `realDelta`: what the input of that frame goes by when it is timed in seconds.
  double UnscaledTimeOfNextFrame(double realDelta) const;

  // ---- Objects ----
  /// A new active object at the top level (or under `parent`), with only a transform.
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  /// A copy of `original` and its descendants, references inside the tree remapped to the copy.
  /// It keeps the original's local pose, under `parent` (nullptr: the top level).
  GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
  /// The same, placed at a world position and rotation.
  GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                          Transform* parent = nullptr);
  /// Destroys an object (with its descendants) or a component at the end of the frame, or
  /// `seconds` of game time later. An empty target does nothing.
  void Destroy(Object* target, float seconds = 0.0f);
  /// Destroys at once: OnDisable, then OnDestroy of each component, then the memory.
  void DestroyImmediate(Object* target);
  /// Keeps a top-level object (and what is under it) across scene loads.
  void DontDestroyOnLoad(GameObject* object);
  /// Top-level objects, in order of creation.
  const std::vector<GameObject*>& roots() const { return roots_; }
  /// An active object by name or path ("Canvas/Score"), or nullptr.
  GameObject* Find(std::string_view path) const;
  GameObject* FindWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

  // ---- Templates and scenes ----
  // Damaged data (wrong types, references that resolve to nothing or to the wrong kind, unknown
  // component types, templates that contain themselves, objects nested past 100 levels, JSON
  // past its size or depth cap) fails a load as a whole: one error line names the file, the
  // object and the problem, and nothing of it wakes.
  /// The master copy of templates/NAME.json, loaded once; nullptr (and a log line) when missing
  /// or damaged.
  GameObject* Template(std::string_view name);
  /// Builds a template from JSON data under `name` (tests, generated content); nullptr (and a log
  /// line) when damaged.
  GameObject* AddTemplate(std::string name, const nlohmann::json& data);
  /// The same from JSON text, read under the asset files' caps. Never throws.
  GameObject* AddTemplateText(std::string name, std::string_view text);
  /// Loads scenes/NAME.json at the end of this frame; objects kept across loads stay.
  void LoadScene(std::string name);
  /// Loads a scene at once (the first scene, tests). False, with a log line, when it is missing
  /// or damaged or fails its check; the current objects then stay.
  bool LoadSceneNow(const std::string& name);
  /// Loads a scene from JSON data at once, named `name`.
  bool LoadSceneData(const std::string& name, const nlohmann::json& data);
  /// The same from JSON text, read under the asset files' caps. Never throws.
  bool LoadSceneText(const std::string& name, std::string_view text);
  /// Every later load of scene `name` must also pass `check` (an empty one removes it): the
  /// game says here what its scenes need, the loader stays generic.
  void SetSceneCheck(std::string name, SceneCheck check);
  const std::string& activeSceneName() const { return sceneName_; }
  std::optional<std::filesystem::path> FindAsset(std::string_view relative) const;

  /// Objects alive, templates' master copies included (a leak shows as a count that grows).
  std::size_t ObjectCount() const;

private:
  // The engine's own classes reach the lifecycle below; game code and the app never do.
  friend class Component;
  friend class GameObject;
  friend class Transform;
  friend class SceneLoader;

  RoutineScheduler& routines() { return *routines_; }
  void ComponentAdded(Component* c);
  void ActivationChanged(GameObject* root);
  void EnabledChanged(Component* c);
  void QueueInvoke(Component* owner, std::string name, std::function<void()> fn, float seconds);
  void CancelInvoke(Component* owner, std::string_view name);
  /// A template by name, or what kept it from loading: a problem of the file that asked for it
  /// (`problem`), or a whole line from a damaged template file (`line`).
  struct TemplateLoad {
    GameObject* root = nullptr;
    std::string problem;
    std::string line;
  };
  struct PendingDestroy {
    Ref<Object> target;
    double due;
  };
  struct DelayedCall {
    Ref<Component> owner;
    std::string name;
    std::function<void()> fn;
    double due;
    uint64_t order;
  };

  void FixedPhase();
  void UpdatePhase();
  void RunPendingStarts();
  void RunDelayedCalls();
  void EndOfFramePhase();
  void CompactComponents();
  void Register(Component* c);
  void Unregister(Component* c);
  template <int List, void (Component::*Callback)()>
  void RunList();
  void Activate(GameObject* object);
  void Deactivate(GameObject* object);
  void SetLive(Component* c, bool live);
  void DestroyTree(GameObject* object);
  GameObject* NewObject(std::string name);
  GameObject* BuildObject(const nlohmann::json& data, Transform* parent, SceneLoader& loader, bool isTemplate,
                          int depth);
  /// `baseDepth`: where the template is placed when it is first loaded for an instance.
  TemplateLoad LoadTemplate(std::string_view name, int baseDepth = 0);
  GameObject* BuildTemplate(std::string name, const nlohmann::json& data, std::string& error, int baseDepth = 0);
  /// The loader still building template `name` (not yet registered), or nullptr.
  SceneLoader* TemplateBeingBuilt(std::string_view name) const;
  GameObject* CloneTree(const GameObject* original, Transform* parent);
  GameObject* InstantiatePlaced(const GameObject* original, Transform* parent, const glm::vec3* position,
                                const glm::quat* rotation);
  void ActivateNewTree(GameObject* root);
  void RegisterTree(GameObject* root);
  void MarkTemplate(GameObject* object);
  void UnloadScene();
  void DeleteTemplate(GameObject* object);
  void ReadProjectSettings();
  JsonResult ReadJson(const std::string& folder, std::string_view name);
  void ReportHttp(const HttpRequest& request);

  WorldConfig config_;
  TimeState time_;
  Random random_;
  InputState input_;
  Preferences* prefs_;
  std::unique_ptr<Preferences> nullPrefs_;
  Audio* audio_;
  std::unique_ptr<Audio> nullAudio_;
  HttpClient* http_;
  std::filesystem::path dataFolder_;
  std::unique_ptr<HttpClient> nullHttp_;
  nlohmann::json settings_ = nlohmann::json::object();
  Clock* clock_;
  std::unique_ptr<Clock> systemClock_;
  EventSink* events_ = nullptr;
  FrameHooks hooks_;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool firstFrame_ = true;
  double fixedAccumulator_ = 0.0;
  double frameDelta_ = 0.0;

  std::vector<GameObject*> roots_;
  // FixedUpdate, Update and LateUpdate lists, in order of creation, holding only the components
  // whose class has that callback; null entries are compacted at the end of the frame.
  std::vector<Component*> lists_[3];
  std::vector<Component*> pendingStart_;
  std::vector<PendingDestroy> pendingDestroy_;
  std::vector<DelayedCall> delayedCalls_;
  uint64_t delayedOrder_ = 0;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<PhysicsScene> physics_;
  std::unique_ptr<InterfaceSystem> interface_;
  glm::ivec2 screenSize_{540, 960};
  std::map<std::string, glm::vec4, std::less<>> globals_;
  std::map<std::string, GameObject*, std::less<>> templates_;
  std::vector<SceneLoader*> templateLoaders_;  ///< templates being loaded, outermost first
  std::map<std::string, SceneCheck, std::less<>> sceneChecks_;
  std::string sceneName_;
  std::optional<std::string> pendingScene_;
  std::size_t objectCount_ = 0;
  bool hasNullComponents_ = false;
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  for (GameObject* r : roots_) {
    if (!includeInactive && !r->activeInHierarchy()) continue;
    if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}
template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (GameObject* r : roots_) r->GetComponentsInChildren(out, includeInactive);
  return out;
}

}  // namespace lb
