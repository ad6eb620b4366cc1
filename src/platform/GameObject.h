// Scene objects and their transforms. Every GameObject has exactly one Transform, which holds
// its place in the hierarchy. Objects are made and destroyed through the World.
#pragma once

#include "platform/Component.h"
#include "platform/ComponentCast.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lb {

/// Rotation from Euler angles in degrees, applied z first, then x, then y.
glm::quat EulerToQuat(const glm::vec3& degrees);
/// Euler angles in degrees (each in [0, 360)) of a rotation, in the same convention.
glm::vec3 QuatToEuler(const glm::quat& rotation);

class Transform final : public Component {
  LB_COMPONENT(Transform)
public:
  Transform* parent() const { return parent_; }
  /// Moves this transform under `parent` (nullptr: the top level). With `keepWorld` the world
  /// pose stays as it was; otherwise the local values stay.
  void SetParent(Transform* parent, bool keepWorld = true);
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const { return children_[std::size_t(index)]; }
  const std::vector<Transform*>& children() const { return children_; }
  /// A descendant by a path of names ("Arm/Hand"), or nullptr.
  Transform* Find(std::string_view path) const;
  Transform* root();
  int GetSiblingIndex() const;

  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    Touch();
  }
  void SetLocalRotation(const glm::quat& r) {
    localRotation_ = r;
    Touch();
  }
  void SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    Touch();
  }
  glm::vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

  glm::vec3 position() const;
  void SetPosition(const glm::vec3& worldPosition);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& worldRotation);
  glm::vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  void SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
  /// World scale, ignoring any shear from rotated parents.
  glm::vec3 lossyScale() const;

  /// Translation * rotation * scale of the local pose.
  glm::mat4 localMatrix() const;
  glm::mat4 localToWorldMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  /// Grows whenever any transform's local pose, parent or layer changes; never goes back.
  static std::uint64_t ChangeEpoch() { return epoch_.load(std::memory_order_relaxed); }
  /// The epoch of this transform's own latest change (the world pose also follows its ancestors').
  std::uint64_t changeStamp() const { return stamp_; }

private:
  friend class GameObject;
  friend class World;
  // Relaxed load and store, not an increment: cheap, and a change on another thread's world can
  // only make the epoch move, which is all its readers ask.
  static std::uint64_t NextStamp() {
    const std::uint64_t e = epoch_.load(std::memory_order_relaxed) + 1;
    epoch_.store(e, std::memory_order_relaxed);
    return e;
  }
  void Touch() { stamp_ = NextStamp(); }
  static inline std::atomic<std::uint64_t> epoch_{1};
  std::uint64_t stamp_ = NextStamp();
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

class GameObject final : public Object {
public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// Layer 0-31; its name comes from the project's layer list.
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates this object; its descendants follow in the hierarchy.
  void SetActive(bool active);

  Transform* transform() { return &transform_; }
  const Transform* transform() const { return &transform_; }
  World& world() const { return *world_; }
  /// True for a template's master copy, which never runs.
  bool isTemplate() const { return isTemplate_; }

  /// Adds a component of type T; it wakes at once when the object is active.
  template <class T>
  T* AddComponent() {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  /// Adds a component made by the registry from its type name; nullptr for an unknown name.
  Component* AddComponent(std::string_view typeName);

  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) {
      return const_cast<Transform*>(&transform_);
    } else {
      for (const auto& c : components_)
        if (auto* t = detail::CachedCast<T>(c.get())) return t;
      return nullptr;
    }
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = detail::CachedCast<T>(c.get())) out.push_back(t);
  }
  /// First T on this object or a descendant, depth first. Inactive descendants are skipped
  /// unless `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children_)
      if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return;
    GetComponents(out);
    for (Transform* child : transform_.children_) child->gameObject()->GetComponentsInChildren(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend class SceneLoader;
  GameObject(World& world, std::string name);
  void AttachComponent(std::unique_ptr<Component> component);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool dontDestroyOnLoad_ = false;
  bool destroyQueued_ = false;
  bool destroying_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class C>
void Component::Invoke(void (C::*fn)(), float seconds) {
  C* self = static_cast<C*>(this);
  InvokeLater(
      {}, [self, fn] { (self->*fn)(); }, seconds);
}

}  // namespace lb

namespace lb::detail {
template <class T>
T* RefTargetOn(GameObject* object) {
  if (!object) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) return object;
  else return object->GetComponent<T>();
}
}  // namespace lb::detail
