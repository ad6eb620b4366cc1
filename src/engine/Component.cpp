// Component members that reach the world: enabling, routines, delayed calls, services.
#include "engine/RoutineScheduler.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace lb {

// Gives components direct calls for routines, delayed calls, services and object creation, nearly
// all of them forwarded to the world. The world is reached through gameObject_, so a component
// must be attached to an object before it uses them. SetEnabled is the exception and also works
// earlier.
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Before attachment, or on a template, only the flag changes; the world hears of the change for
  // real scene objects alone.
  if (gameObject_ && !gameObject_->isTemplate()) world().EnabledChanged(this);
}

bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

RoutineHandle Component::StartRoutine(Routine routine) { return world().routines().Start(this, std::move(routine)); }

void Component::StopRoutine(RoutineHandle handle) {
  // A handle that is not among this component's own routines is ignored, so one component cannot
  // stop another's routine here.
  if (std::find(routines_.begin(), routines_.end(), handle) == routines_.end()) return;
  world().routines().Stop(handle);
}

void Component::StopAllRoutines() {
  // Walking a copy keeps the loop valid even if Stop removes entries from routines_.
  const std::vector<RoutineHandle> running = routines_;
  for (RoutineHandle h : running) world().routines().Stop(h);
}

void Component::InvokeLater(std::string name, std::function<void()> fn, float seconds) {
  world().QueueInvoke(this, std::move(name), std::move(fn), seconds);
}

void Component::Invoke(std::string_view method, float seconds) {
  // The name is looked up now, not when the delay ends, so an unknown name is warned about at once
  // and nothing is queued.
  const MethodInfo* m = Type().Method(method);
  if (!m) {
    Log::Warning(Type().name, " has no operation named ", method, " to invoke");
    return;
  }
  auto call = m->call;
  // The name and the callable are copied because the caller's string view need not outlive the
  // delay.
  InvokeLater(
      std::string(method), [this, call] { call(*this, nullptr); }, seconds);
}

void Component::CancelInvoke(std::string_view method) { world().CancelInvoke(this, method); }

const TimeState& Component::Time() const { return world().time(); }
const InputState& Component::Input() const { return world().input(); }
Random& Component::Rand() const { return world().random(); }
Preferences& Component::Prefs() const { return world().prefs(); }
void Component::EmitEvent(std::string_view name, const nlohmann::ordered_json& fields) const {
  world().Emit(name, fields);
}

GameObject* Component::Instantiate(const GameObject* original, Transform* parent) const {
  return world().Instantiate(original, parent);
}
GameObject* Component::Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                                   Transform* parent) const {
  return world().Instantiate(original, position, rotation, parent);
}
void Component::Destroy(Object* target, float seconds) const { world().Destroy(target, seconds); }
void Component::DestroyImmediate(Object* target) const { world().DestroyImmediate(target); }
void Component::DontDestroyOnLoad(GameObject* object) const { world().DontDestroyOnLoad(object); }

}  // namespace lb
