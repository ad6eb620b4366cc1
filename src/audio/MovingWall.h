// One moving wall of a spectrum-wall segment: it follows a pair of neighbouring bands, chosen
// by its height slot (the lowest walls follow the highest bands), and stretches sideways (its
// x scale) toward the target the segment hands it: rises at once, falls with a time constant.
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

#include <atomic>
#include <cstdint>

namespace Marvolt {

class MovingWall : public lb::Component {
  LB_COMPONENT(MovingWall)
public:
  /// Twice the height slot; set by the generating segment.
  float indexY = 0.0f;
  glm::vec3 startScale{0.0f};
  /// Lower band of the pair it follows.
  int sampleIndex = 0;
  glm::vec3 targetScale{0.0f};
  /// Weight of the upper band, 0 to below 1.
  float x = 0.0f;
  /// World position taken on the first frame (and again when its segment is reused).
  glm::vec3 pos{0.0f};
  glm::vec3 localScale{0.0f};
  /// The spectrum window ahead of the camera, set by the generating segment.
  float windowNear = 100.0f;
  float windowFar = 400.0f;
  /// The wall's tint: from `highBandColor` (it follows the highest bands) to `lowBandColor` (the
  /// bass), times `glow`; white and 1 keep the authored colour.
  glm::vec4 lowBandColor{1.0f};
  glm::vec4 highBandColor{1.0f};
  float glow = 1.0f;
  /// At a kick its first child (the drawn bar) thickens by this share, fading with the kick.
  float kickGrow = 0.0f;
  static void Fields(lb::FieldList<MovingWall>& f) {
    f("indexY", &MovingWall::indexY)("startScale", &MovingWall::startScale)("sampleIndex", &MovingWall::sampleIndex)(
        "targetScale", &MovingWall::targetScale)("x", &MovingWall::x)("pos", &MovingWall::pos)(
        "localScale", &MovingWall::localScale)("windowNear", &MovingWall::windowNear)(
        "windowFar", &MovingWall::windowFar)("lowBandColor", &MovingWall::lowBandColor)(
        "highBandColor", &MovingWall::highBandColor)("glow", &MovingWall::glow)("kickGrow", &MovingWall::kickGrow);
  }

  /// The band pair and weight for height index `indexY` of `walls` walls over `bands` bands.
  struct BandPick {
    int sampleIndex = 0;
    float x = 0.0f;
  };
  static BandPick PickBands(float indexY, int walls, int bands);
  /// True when a wall at depth `wallZ` is in the 100 to 400 window ahead of a camera at `cameraZ`.
  static bool InWindow(float wallZ, float cameraZ) { return InWindow(wallZ, cameraZ, 100.0f, 400.0f); }
  /// The same with the window's bounds given (both strict).
  static bool InWindow(float wallZ, float cameraZ, float nearBound, float farBound) {
    const float dist = wallZ - cameraZ;
    return dist > nearBound && dist < farBound;
  }
  /// Takes the world position anew (its segment was moved forward from the pool).
  void TakePosition() {
    pos = transform()->position();
    positionsTaken_.fetch_add(1, std::memory_order_relaxed);
  }
  /// Grows whenever any moving wall takes its position; what a segment's span of depths is checked against.
  static std::uint64_t PositionsTaken() { return positionsTaken_.load(std::memory_order_relaxed); }

  void Start() override;
  void Update() override;

private:
  /// Its mesh (its own or its drawn bar's), looked up once rather than on every frame.
  lb::MeshRenderer* Mesh();
  glm::vec4 BandTint() const;
  void ShowKick();

  bool flashed_ = false;  // its tint carries a kick flash that has to go back to its band tint
  bool grown_ = false;    // its bar carries a kick's thickening that has to go back
  glm::vec4 tint_{1.0f};
  lb::Ref<lb::MeshRenderer> mesh_;
  // Shared by every world (tests run games on several threads): a change in any one only makes
  // the segments take their spans again.
  static inline std::atomic<std::uint64_t> positionsTaken_{0};
};

}  // namespace Marvolt
