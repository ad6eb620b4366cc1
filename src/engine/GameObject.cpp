// Scene objects: construction, components, activation and layers.
#include "platform/GameObject.h"

#include "platform/Log.h"
#include "platform/World.h"

namespace lb {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {
  transform_.gameObject_ = this;
}

GameObject::~GameObject() {
  // Components go first, while the transform they may point at still exists.
  components_.clear();
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Warning("layer ", layer, " of ", name_, " is out of range 0-31; left at ", layer_);
    return;
  }
  layer_ = layer;
  // The physics picks layer changes up with pose changes.
  transform_.Touch();
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  activeSelf_ = active;
  if (isTemplate_) return;
  Transform* p = transform_.parent();
  const bool parentActive = !p || p->gameObject()->activeInHierarchy_;
  if ((active && parentActive) != activeInHierarchy_) world_->ActivationChanged(this);
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  if (!isTemplate_) world_->ComponentAdded(c);
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const ComponentType* type = ComponentRegistry::Global().Find(typeName);
  if (!type || !type->create) {
    Log::Warning("no component type named ", typeName);
    return nullptr;
  }
  auto c = type->create();
  Component* raw = c.get();
  AttachComponent(std::move(c));
  return raw;
}

}  // namespace lb
