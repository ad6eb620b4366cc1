// Transform maths: local pose (translation, rotation, scale) under a parent, world pose on
// demand by walking up the parent chain (hierarchies here are shallow), Euler angles in degrees.
#define GLM_ENABLE_EXPERIMENTAL
#include "platform/GameObject.h"
#include "platform/World.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <cassert>
#include <cmath>

namespace lb {

glm::quat EulerToQuat(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // Applied z, then x, then y: the product reads right to left.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

namespace {
// Maps an angle into [0, 360): 725 gives 5, and -90 stays -90 after fmod, then becomes 270.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // fmod can hand back 360 for tiny negative inputs after the add.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

// The extraction order must mirror EulerToQuat's y * x * z product, and the outputs arrive as y,
// x, z. The angles describe the same rotation but need not be the ones it was built from: an x of
// 100 degrees comes back as 80 with y and z turned by 180.
glm::vec3 QuatToEuler(const glm::quat& rotation) {
  float y = 0, x = 0, z = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(rotation)), y, x, z);
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // Starting at newParent itself also catches parenting to oneself. With asserts compiled out the
  // call returns before anything has changed, since a cycle would make every walk up the chain
  // endless.
  for (Transform* p = newParent; p; p = p->parent_) {
    assert(p != this && "SetParent: a transform cannot become its own descendant");
    if (p == this) return;
  }
  // Read before parent_ changes, because all three are computed through the current parent chain.
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();
  GameObject* self = gameObject();
  World& w = self->world();
  const bool wasActive = self->activeInHierarchy_;

  // A transform is listed in exactly one place, its parent's children_ or the world's roots_;
  // templates without a parent are in neither.
  if (parent_) {
    std::erase(parent_->children_, this);
  } else if (!self->isTemplate_) {
    std::erase(w.roots_, self);
  }
  parent_ = newParent;
  Touch();
  if (parent_) parent_->children_.push_back(this);
  else if (!self->isTemplate_) w.roots_.push_back(self);

  // Without keepWorld the local pose stays as it was, so the object moves into the new parent's
  // space. With it, a world scale of 6 under a parent scale of 2 becomes a local scale of 3.
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    localScale_ = worldScale / parentScale;
  }
  if (!self->isTemplate_) {
    // The world is told only when the effective state flips, for example when an active object
    // moves under an inactive parent.
    const bool nowActive = self->activeSelf_ && (!parent_ || parent_->gameObject()->activeInHierarchy_);
    if (nowActive != wasActive) w.ActivationChanged(self);
  }
}

// Walks one name per level, so "a/b" looks for a child "a", then its child "b". The first child
// with a matching name is taken with no backtracking: a second "a" is not tried if the first lacks
// "b". An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const Transform* c : t->children_) {
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    t = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(t);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// A root also gives 0, the same as a first child.
int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  for (std::size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i] == this) return int(i);
  return 0;
}

// Built column by column: a rotation matrix with scaled axes and the position, without the
// three full matrix products.
glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::mat4_cast(localRotation_);
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1.0f);
  return m;
}

glm::mat4 Transform::localToWorldMatrix() const {
  return parent_ ? parent_->localToWorldMatrix() * localMatrix() : localMatrix();
}

glm::vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(const glm::vec3& worldPosition) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
  Touch();
}

glm::quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(const glm::quat& worldRotation) {
  // Solves parent * local = world for local; the inverse has to stand on the left because
  // quaternion products do not commute.
  localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * worldRotation : worldRotation;
  Touch();
}

// A per-axis product that ignores rotation, so it is only approximate when a rotated child sits
// under an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  const glm::vec3 local = localPosition_ + localRotation_ * (localScale_ * p);
  return parent_ ? parent_->TransformPoint(local) : local;
}

// Undoes TransformPoint in reverse, outermost ancestor first, then translation, rotation and
// scale. With position 10 and scale 2 on an axis, 14 maps back to 2. An axis scaled to zero yields
// 0 rather than infinity, so its original coordinate is lost.
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  const glm::vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
  const glm::vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
          safeDiv(unrotated.z, localScale_.z)};
}

}  // namespace lb
