// The frame loop and the object lifecycle: activation, Start, update lists, deferred and
// immediate destruction, delayed calls. The order of one frame lives in RunFrame and nowhere else.
#include "platform/World.h"

#include "engine/NullPreferences.h"
#include "engine/RoutineScheduler.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace lb {

World::World(WorldConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      nullPrefs_(std::make_unique<NullPreferences>()),
      routines_(std::make_unique<RoutineScheduler>(*this)) {
  prefs_ = nullPrefs_.get();
}

World::~World() {
  // Everything goes, kept objects included, with the usual callbacks.
  const std::vector<GameObject*> roots = roots_;
  for (GameObject* r : roots) DestroyTree(r);
  for (auto& [name, tpl] : templates_) delete tpl;
  templates_.clear();
}

void World::SetPreferences(Preferences* prefs) { prefs_ = prefs ? prefs : nullPrefs_.get(); }

void World::Emit(std::string_view name, const nlohmann::ordered_json& fields) {
  if (!events_) return;
  nlohmann::ordered_json line;
  line["frame"] = time_.frameCount;
  // Rounded to the microsecond, so 120 frames at 30 fps read 4.0 and not 3.9999999999999996.
  line["time"] = std::round(time_.time * 1e6) / 1e6;
  line["event"] = name;
  if (fields.is_object())
    for (const auto& [k, v] : fields.items()) line[k] = v;
  events_->Write(line);
}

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

void World::RunFrame(const InputState& input, double realDelta) {
  input_ = input;
  // Game time sums doubles: float frame times would drift by a frame within an hour.
  const double unscaled = std::min(std::max(realDelta, 0.0), double(time_.maximumDeltaTime));
  time_.realtimeSinceStartup += std::max(realDelta, 0.0);
  if (paused_) {
    if (hooks_.render) hooks_.render();
    return;
  }
  // The first frame starts at time 0; each later one starts a frame time later.
  if (!firstFrame_) {
    time_.unscaledTime += unscaled;
    time_.time += unscaled * time_.timeScale;
  }
  firstFrame_ = false;
  frameDelta_ = unscaled * time_.timeScale;
  time_.unscaledDeltaTime = float(unscaled);
  time_.deltaTime = float(frameDelta_);

  FixedPhase();
  UpdatePhase();
  if (hooks_.render) hooks_.render();
  routines_->RunEndOfFramePhase();
  EndOfFramePhase();
  if (hooks_.endOfFrame) hooks_.endOfFrame(float(frameDelta_));
  prefs_->Commit();
  ++time_.frameCount;
}

void World::FixedPhase() {
  fixedAccumulator_ += frameDelta_;
  const double step = time_.fixedDeltaTime;
  const float frameDelta = time_.deltaTime;
  while (fixedAccumulator_ + 1e-6 >= step) {
    fixedAccumulator_ -= step;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    time_.deltaTime = time_.fixedDeltaTime;
    for (std::size_t i = 0, n = components_.size(); i < n; ++i) {
      Component* c = components_[i];
      if (c && c->live_ && c->started_) c->FixedUpdate();
    }
    if (hooks_.physicsStep) hooks_.physicsStep(time_.fixedDeltaTime);
    routines_->RunFixedStepPhase();
    time_.inFixedStep = false;
    time_.deltaTime = frameDelta;
  }
}

void World::UpdatePhase() {
  RunPendingStarts();
  for (std::size_t i = 0, n = components_.size(); i < n; ++i) {
    Component* c = components_[i];
    if (c && c->live_ && c->started_) c->Update();
  }
  routines_->RunFramePhase();
  RunDelayedCalls();
  for (std::size_t i = 0, n = components_.size(); i < n; ++i) {
    Component* c = components_[i];
    if (c && c->live_ && c->started_) c->LateUpdate();
  }
}

void World::RunPendingStarts() {
  // A Start may make objects whose own Start then runs in this same pass.
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    for (Component* c : batch) {
      if (!c) continue;
      c->startQueued_ = false;
      if (c->live_ && !c->started_) {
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
  delayedCalls_.swap(later);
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
      if (time_.time + 1e-6 >= p.due) due.push_back(p);
      else later.push_back(p);
    }
    pendingDestroy_.swap(later);
    for (PendingDestroy& p : due) DestroyImmediate(p.target.Get());
  }
  if (hasNullComponents_) CompactComponents();
  if (pendingScene_) {
    std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    LoadSceneNow(name);
  }
}

void World::CompactComponents() {
  std::size_t out = 0;
  for (Component* c : components_) {
    if (!c) continue;
    c->listIndex_ = int(out);
    components_[out++] = c;
  }
  components_.resize(out);
  std::erase(pendingStart_, nullptr);
  hasNullComponents_ = false;
}

// ---- Lifecycle ----

GameObject* World::NewObject(std::string name) {
  ++objectCount_;
  return new GameObject(*this, std::move(name));
}

std::size_t World::ObjectCount() const { return objectCount_; }

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
  GameObject* o = NewObject(std::move(name));
  o->transform_.parent_ = parent;
  if (parent) parent->children_.push_back(&o->transform_);
  else roots_.push_back(o);
  o->activeInHierarchy_ = !parent || parent->gameObject()->activeInHierarchy_;
  return o;
}

void World::ComponentAdded(Component* c) {
  c->listIndex_ = int(components_.size());
  components_.push_back(c);
  GameObject* o = c->gameObject_;
  if (!o->activeInHierarchy_) return;
  c->awoken_ = true;
  c->Awake();
  if (c->enabled_ && o->activeInHierarchy_ && !c->destroyed_) SetLive(c, true);
}

void World::SetLive(Component* c, bool live) {
  if (live == c->live_) return;
  c->live_ = live;
  if (live) {
    c->OnEnable();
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
  // Careful: Awake and OnEnable may add components or children, or deactivate the object.
  for (std::size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    if (!object->activeInHierarchy_) return;
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->enabled_ && object->activeInHierarchy_ && !c->destroyed_) SetLive(c, true);
  }
  for (std::size_t i = 0; i < object->transform_.children_.size(); ++i) {
    GameObject* child = object->transform_.children_[i]->gameObject();
    if (child->activeSelf_ && object->activeInHierarchy_) Activate(child);
  }
}

void World::Deactivate(GameObject* object) {
  if (!object->activeInHierarchy_) return;
  object->activeInHierarchy_ = false;
  for (std::size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    SetLive(c, false);
    c->StopAllRoutines();
  }
  for (std::size_t i = 0; i < object->transform_.children_.size(); ++i)
    Deactivate(object->transform_.children_[i]->gameObject());
}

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
  c->destroyed_ = true;
  SetLive(c, false);
  c->StopAllRoutines();
  if (c->awoken_) c->OnDestroy();
  if (c->listIndex_ >= 0) {
    components_[std::size_t(c->listIndex_)] = nullptr;
    hasNullComponents_ = true;
  }
  std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
  auto& list = o->components_;
  list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
}

void World::DestroyTree(GameObject* object) {
  if (object->destroying_) return;
  // Collect the subtree first: callbacks below may reshape it.
  std::vector<GameObject*> tree;
  std::function<void(GameObject*)> collect = [&](GameObject* o) {
    if (o->destroying_) return;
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
    for (auto& c : o->components_) {
      if (c->listIndex_ >= 0 && std::size_t(c->listIndex_) < components_.size() && components_[std::size_t(c->listIndex_)] == c.get()) {
        components_[std::size_t(c->listIndex_)] = nullptr;
        hasNullComponents_ = true;
      }
      std::replace(pendingStart_.begin(), pendingStart_.end(), c.get(), static_cast<Component*>(nullptr));
    }
  }
  // Unhook the top of the subtree, then free bottom-up.
  Transform* parent = object->transform_.parent_;
  if (parent) std::erase(parent->children_, &object->transform_);
  else std::erase(roots_, object);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    (*it)->transform_.children_.clear();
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
  delayedCalls_.push_back({Ref<Component>(owner), std::move(name), std::move(fn), time_.time + seconds, delayedOrder_++});
}

void World::CancelInvoke(Component* owner, std::string_view name) {
  std::erase_if(delayedCalls_, [&](const DelayedCall& d) {
    return d.owner.Get() == owner && (name.empty() || d.name == name);
  });
}

// ---- Queries ----

GameObject* World::Find(std::string_view path) const {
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
