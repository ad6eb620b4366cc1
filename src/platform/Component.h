// Components: the game's behaviours, attached to scene objects. Callbacks are virtual no-ops;
// a component overrides only what it uses. The engine calls them in the order that
// ARCHITECTURE.md and docs/engine.md fix.
#pragma once

#include "platform/Object.h"
#include "platform/Routine.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lb {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;
struct ComponentType;
struct TimeState;
struct InputState;
class Random;
class Preferences;

/// Declares the type information of a component class; put it first in the class body.
#define LB_COMPONENT(Class)                                                         \
public:                                                                             \
  static const ::lb::ComponentType& StaticType() {                                  \
    static const ::lb::ComponentType type = ::lb::MakeComponentType<Class>(#Class); \
    return type;                                                                    \
  }                                                                                 \
  const ::lb::ComponentType& Type() const override { return StaticType(); }         \
                                                                                    \
private:

class Component : public Object {
public:
  Component() = default;
  ~Component() override;

  /// The type information (name, fields, methods) of the concrete class.
  virtual const ComponentType& Type() const = 0;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  World& world() const;

  /// Whether the component wants callbacks; it gets them when it is enabled and its object is
  /// active in the hierarchy.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  /// Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  bool CompareTag(std::string_view tag) const;

  // Callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}

  /// Starts a routine: it runs at once up to its first wait. It belongs to this component and
  /// ends when the component is destroyed or its object deactivated.
  RoutineHandle StartRoutine(Routine routine);
  /// Ends a routine of this component; nothing happens when it has already ended.
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  /// Calls `fn` on this component after `seconds` of game time (a delayed call). It survives the
  /// object being inactive, not its destruction.
  template <class C>
  void Invoke(void (C::*fn)(), float seconds);
  /// The same, naming an operation of this component's method list.
  void Invoke(std::string_view method, float seconds);
  /// Cancels pending delayed calls of this component (all, or those of one method name).
  void CancelInvoke(std::string_view method = {});

  // Engine services, through the component's world.
  const TimeState& Time() const;
  const InputState& Input() const;
  Random& Rand() const;
  Preferences& Prefs() const;
  /// Writes a game event to the event stream (frame and time are added).
  void EmitEvent(std::string_view name, const nlohmann::ordered_json& fields = {}) const;

  // Scene operations, forwarded to the world.
  GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr) const;
  GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                          Transform* parent = nullptr) const;
  void Destroy(Object* target, float seconds = 0.0f) const;
  void DestroyImmediate(Object* target) const;
  void DontDestroyOnLoad(GameObject* object) const;

private:
  friend class GameObject;
  friend class World;
  friend class RoutineScheduler;

  void InvokeLater(std::string name, std::function<void()> fn, float seconds);

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // enabled and active in hierarchy; OnEnable has run
  bool destroyed_ = false;
  bool startQueued_ = false;
  int listIndex_[3] = {-1, -1, -1};  // index in the world's FixedUpdate, Update and LateUpdate lists
  std::vector<RoutineHandle> routines_;
};

}  // namespace lb

#include "platform/Fields.h"
