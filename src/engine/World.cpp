// The frame loop and the object lifecycle: activation, Start, update lists, deferred and
// immediate destruction, delayed calls. The order of one frame lives in RunFrame and nowhere else.
#include "platform/World.h"

#include "backends/headless/NullAudio.h"
#include "backends/headless/NullHttpClient.h"
#include "backends/headless/NullPreferences.h"
#include "engine/RoutineScheduler.h"
#include "platform/Interface.h"
#include "platform/PhysicsComponents.h"
#include "platform/WebView.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace lb {

// The built-in preferences, audio, HTTP client and clock are owned here and serve until others are
// installed. SetPreferences, SetAudio, SetHttp and SetClock fall back to them on null, so the
// working pointers can be used without a null check.
World::World(WorldConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      nullPrefs_(std::make_unique<NullPreferences>()),
      nullAudio_(std::make_unique<NullAudio>()),
      nullHttp_(std::make_unique<NullHttpClient>()),
      systemClock_(std::make_unique<SystemClock>()),
      routines_(std::make_unique<RoutineScheduler>(*this)),
      physics_(std::make_unique<PhysicsScene>(*this)),
      interface_(std::make_unique<InterfaceSystem>(*this)) {
  prefs_ = nullPrefs_.get();
  audio_ = nullAudio_.get();
  http_ = nullHttp_.get();
  http_->onFinished = [this](const HttpRequest& r) { ReportHttp(r); };
  clock_ = systemClock_.get();
  ReadProjectSettings();
}

void World::ReadProjectSettings() {
  // The first project.json in the asset folders names the layers; the defaults stay otherwise.
  for (const auto& root : config_.assetRoots) {
    // The error code form of exists() does not throw, so an unreadable root is passed over like
    // one without the file.
    std::error_code ec;
    if (!std::filesystem::exists(root / "project.json", ec)) continue;
    JsonLimits limits;
    limits.comments = true;
    // The search ends at the first file found, even one that fails to parse; later roots are not
    // tried.
    JsonResult j = ReadJsonFile(root / "project.json", limits);
    const nlohmann::json* layers = nullptr;
    if (j && j.value->is_object())
      if (auto it = j.value->find("layers"); it != j.value->end() && it->is_array()) layers = &*it;
    if (!layers) {
      Log::Warning("project.json ", j ? "has no valid \"layers\" list" : j.error, "; using the default layers");
      return;
    }
    // A valid list replaces all 32 names rather than merging with the defaults: a list of 3 leaves
    // layers 3 to 31 unnamed. An entry that is not a string also becomes an empty name, which
    // LayerByName skips.
    for (std::size_t i = 0; i < 32; ++i)
      config_.layers[i] = i < layers->size() && (*layers)[i].is_string() ? (*layers)[i].get<std::string>()
                                                                         : std::string();
    return;
  }
}

World::~World() {
  // A client that outlives the world must not report into it.
  if (http_ != nullHttp_.get()) http_->onFinished = nullptr;
  // Everything goes, kept objects included, with the usual callbacks.
  const std::vector<GameObject*> roots = roots_;
  // The loop walks a copy because DestroyTree erases each root from roots_.
  for (GameObject* r : roots) DestroyTree(r);
  for (auto& [name, tpl] : templates_) DeleteTemplate(tpl);
  templates_.clear();
}

void World::DeleteTemplate(GameObject* object) {
  // Master copies never woke: no callbacks, just the memory, children first.
  for (Transform* child : object->transform_.children_) DeleteTemplate(child->gameObject());
  object->transform_.children_.clear();
  delete object;
  --objectCount_;
}

void World::SetPreferences(Preferences* prefs) { prefs_ = prefs ? prefs : nullPrefs_.get(); }
void World::SetAudio(Audio* audio) { audio_ = audio ? audio : nullAudio_.get(); }
// The outgoing client loses its callback before the switch, so answers it finishes later are not
// reported here.
void World::SetHttp(HttpClient* client) {
  if (http_ != nullHttp_.get()) http_->onFinished = nullptr;
  http_ = client ? client : nullHttp_.get();
  http_->onFinished = [this](const HttpRequest& r) { ReportHttp(r); };
}

void World::ReportHttp(const HttpRequest& r) {
  Emit("http", {{"method", r.method()}, {"url", r.url()}, {"status", r.status()}, {"bytes", r.text().size()}});
}

void World::SetClock(Clock* clock) { clock_ = clock ? clock : systemClock_.get(); }

// The ordered JSON keeps insertion order, so frame, time and event lead each line. A field bearing
// one of those three names would replace its value.
void World::Emit(std::string_view name, const nlohmann::ordered_json& fields) {
  if (!WantsEvent(name)) return;
  nlohmann::ordered_json line;
  line["frame"] = time_.frameCount;
  // Rounded to the microsecond, so 120 frames at 30 fps read 4.0 and not 3.9999999999999996.
  line["time"] = std::round(time_.time * 1e6) / 1e6;
  line["event"] = name;
  if (fields.is_object())
    for (const auto& [k, v] : fields.items()) line[k] = v;
  events_->Write(line);
}

// The lowest index wins when two layers share a name. Unnamed layers never match, so an empty name
// gives -1.
int World::LayerByName(std::string_view name) const {
  for (int i = 0; i < 32; ++i)
    if (!config_.layers[i].empty() && config_.layers[i] == name) return i;
  return -1;
}

const std::string& World::LayerName(int layer) const {
  static const std::string none;
  return layer >= 0 && layer < 32 ? config_.layers[layer] : none;
}

// ---- The frame ----

double World::UnscaledTimeOfNextFrame(double realDelta) const {
  // This must repeat the clamping and the paused and first-frame rules of RunFrame, or the
  // forecast would differ from the time the frame really gets. With a maximum of 0.1 s, a real
  // delta of 0.5 s moves the forecast by 0.1 s.
  if (paused_ || firstFrame_) return time_.unscaledTime;
  return time_.unscaledTime + std::min(std::max(realDelta, 0.0), double(time_.maximumDeltaTime));
}

void World::RunFrame(const InputState& input, double realDelta) {
  input_ = input;
  interface_->ApplyPadMeaning(input_);
  // Answers complete here, before anything of the frame runs, so a routine waiting for one
  // resumes in this frame's routine phase. Transfers go on while the game is paused.
  http_->Poll();
  // Web views move on and report here too (page loads, the page's messages), so a page's
  // button acts in this frame like a press of the game's own.
  WebViews().Pump();
  // Game time sums doubles: float frame times would drift by a frame within an hour.
  const double unscaled = std::min(std::max(realDelta, 0.0), double(time_.maximumDeltaTime));
  // This clock takes the whole real delta, before the pause check, while the game clocks take the
  // clamped one. A 2 s stall with a maximum of 0.1 s adds 2 s here and 0.1 s to unscaledTime.
  time_.realtimeSinceStartup += std::max(realDelta, 0.0);
  // A paused frame still draws and flushes events, but runs no component phase, delayed call,
  // destruction or scene load, and frameCount stands still. Its delta is dropped, so the game
  // clocks do not jump on resuming.
  if (paused_) {
    if (hooks_.render) hooks_.render();
    if (events_) events_->Flush();
    return;
  }
  // The first frame starts at time 0; each later one starts a frame time later.
  if (!firstFrame_) {
    time_.unscaledTime += unscaled;
    time_.time += unscaled * time_.timeScale;
  }
  firstFrame_ = false;
  // The deltas are set on the first frame too, although the clocks stay at 0 then. The double is
  // kept for the fixed-step accumulator; components see the float copy.
  frameDelta_ = unscaled * time_.timeScale;
  time_.unscaledDeltaTime = float(unscaled);
  time_.deltaTime = float(frameDelta_);

  interface_->RoutePointer(input_);
  interface_->RouteKeys(input_);
  interface_->TakeCapturedKeys(input_);
  if (hooks_.fixedPhase) hooks_.fixedPhase(true);
  FixedPhase();
  if (hooks_.fixedPhase) hooks_.fixedPhase(false);
  UpdatePhase();
  if (hooks_.render) hooks_.render();
  // This comes after drawing but before EndOfFramePhase, so objects handed to Destroy during the
  // frame still exist for these routines.
  routines_->RunEndOfFramePhase();
  EndOfFramePhase();
  if (hooks_.endOfFrame) hooks_.endOfFrame(float(frameDelta_));
  prefs_->Commit();
  // The count moves on last, so an event emitted earlier in the frame carries the number of that
  // frame.
  ++time_.frameCount;
  if (events_) events_->Flush();
}

// Turns the frame's scaled time into whole fixed steps and carries the rest over. With a step of
// 0.02 s, a frame of 0.05 s runs two steps and leaves 0.01 s; the next such frame has 0.06 s and
// runs three. At a time scale of 0 nothing accumulates.
void World::FixedPhase() {
  fixedAccumulator_ += frameDelta_;
  const double step = time_.fixedDeltaTime;
  const float frameDelta = time_.deltaTime;
  // The microsecond of tolerance keeps a step from slipping to the next frame when rounding leaves
  // the sum just short of it. The remainder may thus fall slightly below zero.
  while (fixedAccumulator_ + 1e-6 >= step) {
    fixedAccumulator_ -= step;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    // Code run inside a step reads the step length as deltaTime. The frame's own value is put back
    // after each step, before Update needs it.
    time_.deltaTime = time_.fixedDeltaTime;
    RunList<0, &Component::FixedUpdate>();
    physics_->Step(time_.fixedDeltaTime);
    routines_->RunFixedStepPhase();
    time_.inFixedStep = false;
    time_.deltaTime = frameDelta;
  }
}

template <int List, void (Component::*Callback)()>
void World::RunList() {
  // Careful: callbacks may add components (appended, not run this pass) or destroy them (nulled).
  std::vector<Component*>& list = lists_[List];
  // The length is read once, so components appended during the pass wait, and access is by index
  // because an append may move the list's storage.
  for (std::size_t i = 0, n = list.size(); i < n; ++i) {
    Component* c = list[i];
    // A component enabled during Update has its Start in the next frame's UpdatePhase, so started_
    // holds back its LateUpdate in this frame and its FixedUpdate early in the next.
    if (c && c->live_ && c->started_) (c->*Callback)();
  }
}

// Starts come first so that a component's Start precedes its first Update. LateUpdate comes last
// and sees what Update, the frame's routines and the delayed calls have changed.
void World::UpdatePhase() {
  routines_->BeginUpdatePhase();
  RunPendingStarts();
  RunList<1, &Component::Update>();
  routines_->RunFramePhase();
  RunDelayedCalls();
  RunList<2, &Component::LateUpdate>();
}

void World::RunPendingStarts() {
  // A Start may make objects whose own Start then runs in this same pass.
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    for (Component* c : batch) {
      if (!c) continue;
      // Cleared even when Start is not run: a component disabled while waiting can then be queued
      // again by SetLive when it is next enabled.
      c->startQueued_ = false;
      if (c->live_ && !c->started_) {
        // Set before the call, so a Start that disables and re-enables its own component does not
        // queue a second Start.
        c->started_ = true;
        c->Start();
      }
    }
  }
}

void World::RunDelayedCalls() {
  if (delayedCalls_.empty()) return;
  std::vector<DelayedCall> due;
  std::vector<DelayedCall> later;
  for (DelayedCall& d : delayedCalls_) {
    if (time_.time + 1e-6 >= d.due) due.push_back(std::move(d));
    else later.push_back(std::move(d));
  }
  // The list is replaced before any call runs, so a call queued from inside one waits for the next
  // frame, even with a delay of 0.
  delayedCalls_.swap(later);
  // Earlier due times go first and ties keep queueing order: calls due at 1.0 (order 5), 0.5
  // (order 7) and 1.0 (order 3) run as 7, 3, 5.
  std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (DelayedCall& d : due)
    if (d.owner) d.fn();
}

void World::EndOfFramePhase() {
  if (!pendingDestroy_.empty()) {
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (PendingDestroy& p : pendingDestroy_) {
      // Due times are in game time, so a delayed destruction waits while the time scale is 0.
      // Destroy without a delay stores -1, which is always due.
      if (time_.time + 1e-6 >= p.due) due.push_back(p);
      else later.push_back(p);
    }
    // Swapped before destroying, so a Destroy called from OnDestroy joins the list for the next
    // frame's end.
    pendingDestroy_.swap(later);
    // A target already gone, or queued twice, yields null here, which DestroyImmediate ignores.
    for (PendingDestroy& p : due) DestroyImmediate(p.target.Get());
  }
  if (hasNullComponents_) CompactComponents();
  if (pendingScene_) {
    std::string name = std::move(*pendingScene_);
    // Cleared before loading, so a scene requested during the load stays pending for the next
    // frame.
    pendingScene_.reset();
    LoadSceneNow(name);
  }
}

// Closes the gaps in place and keeps the calling order: A, null, B, null, C becomes A, B, C, with
// B's index now 1 and C's 2. The stored indices must follow, as Unregister finds its entry through
// them.
void World::CompactComponents() {
  for (int k = 0; k < 3; ++k) {
    std::size_t out = 0;
    for (Component* c : lists_[k]) {
      if (!c) continue;
      c->listIndex_[k] = int(out);
      lists_[k][out++] = c;
    }
    lists_[k].resize(out);
  }
  std::erase(pendingStart_, nullptr);
  hasNullComponents_ = false;
}

// Bit k of the type's callbacks stands for list k: 0 for FixedUpdate, 1 for Update, 2 for
// LateUpdate. Components of inactive objects are listed too; RunList passes over them until they
// are live and started.
void World::Register(Component* c) {
  const uint8_t bits = c->Type().callbacks;
  for (int k = 0; k < 3; ++k) {
    if (!(bits & (1u << k)) || c->listIndex_[k] >= 0) continue;
    c->listIndex_[k] = int(lists_[k].size());
    lists_[k].push_back(c);
  }
}

void World::Unregister(Component* c) {
  for (int k = 0; k < 3; ++k) {
    const int i = c->listIndex_[k];
    if (i >= 0 && std::size_t(i) < lists_[k].size() && lists_[k][std::size_t(i)] == c) {
      // The entry is nulled rather than erased, since erasing would shift the others under a
      // RunList that is still going through them. CompactComponents removes the gap at the frame's
      // end.
      lists_[k][std::size_t(i)] = nullptr;
      hasNullComponents_ = true;
    }
    c->listIndex_[k] = -1;
  }
  std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
}

// ---- Lifecycle ----

GameObject* World::NewObject(std::string name) {
  ++objectCount_;
  return new GameObject(*this, std::move(name));
}

std::size_t World::ObjectCount() const { return objectCount_; }

// The new object takes its active state from the parent, or is active at the top level. No
// callbacks run, as they belong to components, which are added later.
GameObject* World::CreateGameObject(std::string name, Transform* parent) {
  GameObject* o = NewObject(std::move(name));
  o->transform_.parent_ = parent;
  if (parent) parent->children_.push_back(&o->transform_);
  else roots_.push_back(o);
  o->activeInHierarchy_ = !parent || parent->gameObject()->activeInHierarchy_;
  return o;
}

void World::ComponentAdded(Component* c) {
  Register(c);
  GameObject* o = c->gameObject_;
  // On an inactive object the component is only registered; Activate gives it its Awake later.
  if (!o->activeInHierarchy_) return;
  // Careful: Awake may destroy the component's own object (a manager that is not needed).
  Ref<Component> alive(c);
  c->awoken_ = true;
  c->Awake();
  if (alive && c->enabled_ && o->activeInHierarchy_ && !c->destroyed_) SetLive(c, true);
}

// OnEnable and OnDisable are called from here alone, and only when the state changes, so they
// alternate. The flag is set before the callback, so a nested call sees the new state.
void World::SetLive(Component* c, bool live) {
  if (live == c->live_) return;
  c->live_ = live;
  if (live) {
    c->OnEnable();
    // OnEnable may have disabled the component again, hence the second look at live_. A component
    // that has started is not queued again on later enables.
    if (!c->started_ && !c->startQueued_ && c->live_) {
      c->startQueued_ = true;
      pendingStart_.push_back(c);
    }
  } else {
    c->OnDisable();
  }
}

void World::EnabledChanged(Component* c) {
  if (c->destroyed_) return;
  const bool shouldLive = c->enabled_ && c->gameObject_->activeInHierarchy_;
  SetLive(c, shouldLive);
}

void World::ActivationChanged(GameObject* object) {
  const Transform* p = object->transform_.parent();
  const bool active = object->activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  if (active) Activate(object);
  else Deactivate(object);
}

void World::Activate(GameObject* object) {
  if (object->activeInHierarchy_ || object->destroying_) return;
  object->activeInHierarchy_ = true;
  // Careful: Awake and OnEnable may add components or children, deactivate the object, or
  // destroy it (a second copy of a manager removes itself); every step checks again.
  Ref<GameObject> alive(object);
  for (std::size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      if (!alive || !object->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->destroyed_) SetLive(c, true);
    if (!alive || !object->activeInHierarchy_) return;
  }
  // The children are held as references in a copy, since callbacks may add, move or destroy them.
  // Before each activation the child must still exist, be switched on itself and have this parent.
  std::vector<Ref<GameObject>> children;
  children.reserve(object->transform_.children_.size());
  for (Transform* t : object->transform_.children_) children.emplace_back(t->gameObject());
  for (const Ref<GameObject>& child : children) {
    if (!alive || !object->activeInHierarchy_) return;
    if (GameObject* c = child.Get(); c && c->activeSelf_ && c->transform_.parent_ == &object->transform_) Activate(c);
  }
}

void World::Deactivate(GameObject* object) {
  if (!object->activeInHierarchy_) return;
  object->activeInHierarchy_ = false;
  for (std::size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    // SetLive does nothing for a component already disabled, but its routines are still stopped on
    // the next line.
    SetLive(c, false);
    c->StopAllRoutines();
  }
  for (std::size_t i = 0; i < object->transform_.children_.size(); ++i)
    Deactivate(object->transform_.children_[i]->gameObject());
}

// Only queues the target; EndOfFramePhase destroys it. At game time 10, a delay of 2 makes it due
// at 12.
void World::Destroy(Object* target, float seconds) {
  if (!target) return;
  pendingDestroy_.push_back({Ref<Object>(target), seconds > 0.0f ? time_.time + seconds : -1.0});
}

void World::DestroyImmediate(Object* target) {
  if (!target) return;
  if (auto* o = dynamic_cast<GameObject*>(target)) {
    if (o->isTemplate_) {
      Log::Warning("a template's master copy cannot be destroyed: ", o->name());
      return;
    }
    DestroyTree(o);
    return;
  }
  auto* c = dynamic_cast<Component*>(target);
  if (!c || c->destroyed_ || dynamic_cast<Transform*>(c)) return;
  GameObject* o = c->gameObject_;
  // Marked before the callbacks, so that destroying it again from OnDisable returns early and
  // EnabledChanged cannot bring it back to life.
  c->destroyed_ = true;
  SetLive(c, false);
  c->StopAllRoutines();
  if (c->awoken_) c->OnDestroy();
  Unregister(c);
  auto& list = o->components_;
  list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
}

// Works in passes over the whole subtree: every OnDisable comes before the first OnDestroy, and
// memory is freed only after all callbacks. An OnDestroy can therefore still reach other objects
// of the tree.
void World::DestroyTree(GameObject* object) {
  if (object->destroying_) return;
  // Collect the subtree first: callbacks below may reshape it.
  std::vector<GameObject*> tree;
  std::function<void(GameObject*)> collect = [&](GameObject* o) {
    if (o->destroying_) return;
    // The mark makes a nested DestroyTree on this object return at once and keeps Activate from
    // waking it.
    o->destroying_ = true;
    tree.push_back(o);
    for (Transform* child : o->transform_.children_) collect(child->gameObject());
  };
  collect(object);
  for (GameObject* o : tree) {
    o->activeInHierarchy_ = false;
    for (auto& c : o->components_) {
      c->destroyed_ = true;
      SetLive(c.get(), false);
      c->StopAllRoutines();
    }
  }
  for (GameObject* o : tree)
    for (auto& c : o->components_)
      if (c->awoken_) c->OnDestroy();
  for (GameObject* o : tree) {
    for (auto& c : o->components_) Unregister(c.get());
  }
  // Unhook the top of the subtree, then free bottom-up.
  Transform* parent = object->transform_.parent_;
  if (parent) std::erase(parent->children_, &object->transform_);
  else std::erase(roots_, object);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    (*it)->transform_.children_.clear();
    // The list holds parents before children, so A, B, C in a chain are freed as C, B, A.
    delete *it;
    --objectCount_;
  }
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Transform* root = object->transform()->root();
  if (root != object->transform())
    Log::Warning("DontDestroyOnLoad works on top-level objects; keeping the top of ", object->name());
  root->gameObject()->dontDestroyOnLoad_ = true;
}

void World::QueueInvoke(Component* owner, std::string name, std::function<void()> fn, float seconds) {
  delayedCalls_.push_back(
      {Ref<Component>(owner), std::move(name), std::move(fn), time_.time + seconds, delayedOrder_++});
}

// An empty name cancels all the owner's waiting calls.
void World::CancelInvoke(Component* owner, std::string_view name) {
  std::erase_if(delayedCalls_,
                [&](const DelayedCall& d) { return d.owner.Get() == owner && (name.empty() || d.name == name); });
}

// ---- Queries ----

GameObject* World::Find(std::string_view path) const {
  // For "Menu/Panel/Button" the root name is "Menu" and the rest is searched below it. If the rest
  // is missing or inactive there, the next root with that name is tried.
  const std::size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (GameObject* r : roots_) {
    if (r->name() != first || !r->activeInHierarchy()) continue;
    if (slash == std::string_view::npos) return r;
    Transform* t = r->transform()->Find(path.substr(slash + 1));
    if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

// Searches depth first, a parent before its children, and skips an inactive object with everything
// below it.
GameObject* World::FindWithTag(std::string_view tag) const {
  std::function<GameObject*(GameObject*)> search = [&](GameObject* o) -> GameObject* {
    if (!o->activeInHierarchy()) return nullptr;
    if (o->CompareTag(tag)) return o;
    for (Transform* c : o->transform()->children())
      if (GameObject* f = search(c->gameObject())) return f;
    return nullptr;
  };
  for (GameObject* r : roots_)
    if (GameObject* f = search(r)) return f;
  return nullptr;
}

}  // namespace lb
