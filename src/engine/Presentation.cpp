// Animation controllers and the registration of the engine's own components.
#include "platform/Presentation.h"

#include "platform/Log.h"
#include "platform/PhysicsComponents.h"

#include <algorithm>

namespace lb {

void Animator::Awake() {
  if (current_.empty() && !states.empty()) {
    current_ = states.front();
    enteredAt_ = Time().time;
  }
}

void Animator::SetTrigger(const std::string& trigger) {
  history_.push_back(trigger);
  pending_.push_back(trigger);
  Apply();
}

void Animator::ResetTrigger(const std::string& trigger) { std::erase(pending_, trigger); }

void Animator::Play(const std::string& state) {
  if (std::find(states.begin(), states.end(), state) == states.end()) {
    Log::Warning("animator on ", gameObject()->name(), " has no state ", state);
    return;
  }
  current_ = state;
  enteredAt_ = Time().time;
}

void Animator::Apply() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    const Transition* t = nullptr;
    for (const Transition& tr : transitions)
      if (tr.trigger == *it && (tr.from == "Any" || tr.from == current_)) {
        t = &tr;
        break;
      }
    if (!t) {
      ++it;
      continue;
    }
    current_ = t->to;
    enteredAt_ = Time().time;
    it = pending_.erase(it);
  }
}

void RegisterEngineComponents() {
  ComponentRegistry& r = ComponentRegistry::Global();
  r.Add<Rigidbody>();
  r.Add<BoxCollider>();
  r.Add<SphereCollider>();
  r.Add<CapsuleCollider>();
  r.Add<MeshCollider>();
  r.Add<MeshRenderer>();
  r.Add<Camera>();
  r.Add<Animator>();
  r.Add<Text>();
  r.Add<Image>();
}

}  // namespace lb
