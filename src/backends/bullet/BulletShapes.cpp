// Collider shapes for the Bullet world: box, sphere, capsule (axis Y, height tip to tip) and
// static triangle meshes. Each collider owns its shape, so the shape's user pointer can name
// the collider for the compound child filter.
#include "backends/bullet/BulletShapes.h"

#include "platform/Log.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

namespace lb::bullet {
namespace {

// Smaller sizes make Bullet's margins larger than the shape itself.
constexpr float kMinSize = 0.001f;
// Bullet's default convex margin, kept unless the box is thinner than this allows.
constexpr float kBoxMargin = 0.04f;

float CheckedSize(float value, const char* what) {
  if (std::isfinite(value) && value >= kMinSize) return value;
  Log::Warning("physics: collider ", what, " ", value, " is not a usable size; using ", kMinSize);
  return kMinSize;
}

std::unique_ptr<btCollisionShape> MakeBox(glm::vec3 halfExtents) {
  const glm::vec3 h(CheckedSize(halfExtents.x, "half extent x"), CheckedSize(halfExtents.y, "half extent y"),
                    CheckedSize(halfExtents.z, "half extent z"));
  auto box = std::make_unique<btBoxShape>(ToBt(h));
  // The margin lies inside the box's outer size; a thin box needs a thinner one.
  box->setMargin(std::min(kBoxMargin, 0.5f * std::min({h.x, h.y, h.z})));
  return box;
}

std::unique_ptr<btCollisionShape> MakeCapsule(float radius, float height) {
  const float r = CheckedSize(radius, "radius");
  // The height counts the caps; a capsule shorter than its two caps is a sphere.
  const float cylinder = std::isfinite(height) ? std::max(0.0f, height - 2.0f * r) : 0.0f;
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

bool MeshIsUsable(const ColliderShape& shape) {
  if (shape.indices.empty() || shape.indices.size() % 3 != 0) {
    Log::Error("physics: mesh collider needs a whole number of triangles, got ", shape.indices.size(), " indices");
    return false;
  }
  for (uint32_t index : shape.indices) {
    if (index >= shape.vertices.size()) {
      Log::Error("physics: mesh collider index ", index, " is past its ", shape.vertices.size(), " vertices");
      return false;
    }
  }
  for (const glm::vec3& v : shape.vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      Log::Error("physics: mesh collider has a vertex that is not a finite number");
      return false;
    }
  }
  return true;
}

bool BuildMesh(const ColliderShape& shape, ColliderRecord& record) {
  if (!MeshIsUsable(shape)) return false;
  record.meshVertices.clear();
  for (const glm::vec3& v : shape.vertices) record.meshVertices.insert(record.meshVertices.end(), {v.x, v.y, v.z});
  record.meshIndices.assign(shape.indices.begin(), shape.indices.end());
  // The vertex array only points into the record's own copies, which outlive it.
  record.mesh = std::make_unique<btTriangleIndexVertexArray>(
      int(record.meshIndices.size() / 3), record.meshIndices.data(), int(3 * sizeof(int)), int(shape.vertices.size()),
      record.meshVertices.data(), int(3 * sizeof(btScalar)));
  record.shape = std::make_unique<btBvhTriangleMeshShape>(record.mesh.get(), true);
  return true;
}

}  // namespace

bool BuildShape(const ColliderShape& shape, bool onBody, ColliderRecord& record) {
  switch (shape.kind) {
    case ShapeKind::Box: record.shape = MakeBox(shape.halfExtents); break;
    case ShapeKind::Sphere: record.shape = std::make_unique<btSphereShape>(CheckedSize(shape.radius, "radius")); break;
    case ShapeKind::Capsule: record.shape = MakeCapsule(shape.radius, shape.height); break;
    case ShapeKind::Mesh:
      if (onBody) {
        Log::Error("physics: mesh colliders are static only and cannot belong to a rigid body");
        return false;
      }
      if (!BuildMesh(shape, record)) return false;
      break;
  }
  record.shape->setUserPointer(&record);
  return true;
}

}  // namespace lb::bullet
