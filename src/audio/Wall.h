// One segment of spectrum walls beside the course, 500 units long: it spawns its successor
// 500 units ahead when the player enters it (from the pool when it can), scatters its moving
// walls over its length on both sides, and 30 times a second hands them spectrum targets.
#pragma once

#include "platform/World.h"

#include <cstdint>
#include <vector>

namespace lb {
class Collider;
}

namespace Marvolt {

class MovingWall;

class Wall : public lb::Component {
  LB_COMPONENT(Wall)
public:
  /// Length of a segment along +z; the successor stands this far ahead.
  static constexpr float kLength = 500.0f;

  lb::Ref<lb::GameObject> wallTemplate;
  lb::Ref<lb::GameObject> wallChildTemplate;
  /// Whether this segment has already spawned its successor; set in the scene, it spawns on
  /// the first frame.
  bool spawned = false;
  /// Where a moving wall of height slot h stands above the segment: lift + rise x 2h / N.
  float lift = 200.0f;
  float rise = 200.0f;
  /// Stood up (turned a quarter about z), a moving wall's x scale is its height: bars of an
  /// equaliser beside the road rather than arms reaching across it.
  bool standing = false;
  /// The walls follow the spectrum only between these distances ahead of the camera.
  float windowNear = 100.0f;
  float windowFar = 400.0f;
  static void Fields(lb::FieldList<Wall>& f) {
    f("wallTemplate", &Wall::wallTemplate)("wallChildTemplate", &Wall::wallChildTemplate)("spawned", &Wall::spawned)(
        "lift", &Wall::lift)("rise", &Wall::rise)("standing", &Wall::standing)("windowNear", &Wall::windowNear)(
        "windowFar", &Wall::windowFar);
  }

  /// The moving walls of this segment, in generation order.
  const std::vector<lb::Ref<MovingWall>>& movingWalls() const { return movingWallList; }
  /// The successor: from the pool (oldest first) or a new copy of wallTemplate; null when
  /// there is neither a pooled segment nor a template.
  lb::GameObject* SpawnNewWall();
  void GenerateMovingWall();
  /// Pushes new spectrum targets to the moving walls in the viewing window.
  void UpdateTargetScale();
  /// The segment came back from the pool at a new place: its walls take their positions anew
  /// and it follows the spectrum again.
  void Reused();

  void Start() override;
  void OnTriggerEnter(lb::Collider& other) override;

private:
  lb::Routine UpdateFFTTarget();
  glm::quat Upright() const;
  /// Whether any of its walls can be in the window ahead of a camera at `cameraZ`: the span of
  /// their depths, taken again whenever some wall has taken a new position.
  bool SpanMeetsWindow(float cameraZ);
  std::vector<lb::Ref<MovingWall>> movingWallList;
  bool generated_ = false;
  float nearestZ_ = 0.0f;
  float farthestZ_ = 0.0f;
  std::uint64_t spanTakenAt_ = UINT64_MAX;
};

}  // namespace Marvolt
