// Builds the Bullet shape of a collider from its description, checking the description first:
// sizes that are not positive are raised to a small minimum with a log line; meshes with bad
// indices, or meshes on a body, are refused.
#pragma once

#include "backends/bullet/BulletRecords.h"

namespace lb::bullet {

/// Fills record.shape (and the mesh arrays it points into). False, with a log line, when the
/// description cannot make a usable shape; the record is then left without one.
bool BuildShape(const ColliderShape& shape, bool onBody, ColliderRecord& record);

}  // namespace lb::bullet
