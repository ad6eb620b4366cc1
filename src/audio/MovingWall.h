// One moving wall of a spectrum-wall segment: it follows a pair of neighbouring bands, chosen
// by its height slot (the lowest walls follow the highest bands), and stretches sideways (its
// x scale) toward the target the segment hands it: rises at once, falls with a time constant.
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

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
  static void Fields(lb::FieldList<MovingWall>& f) {
    f("indexY", &MovingWall::indexY)("startScale", &MovingWall::startScale)("sampleIndex", &MovingWall::sampleIndex)(
        "targetScale", &MovingWall::targetScale)("x", &MovingWall::x)("pos", &MovingWall::pos)("localScale",
                                                                                               &MovingWall::localScale);
  }

  /// The band pair and weight for height index `indexY` of `walls` walls over `bands` bands.
  struct BandPick {
    int sampleIndex = 0;
    float x = 0.0f;
  };
  static BandPick PickBands(float indexY, int walls, int bands);
  /// True when a wall at depth `wallZ` is in the 100 to 400 window ahead of a camera at `cameraZ`.
  static bool InWindow(float wallZ, float cameraZ) {
    const float dist = wallZ - cameraZ;
    return dist > 100.0f && dist < 400.0f;
  }
  /// Takes the world position anew (its segment was moved forward from the pool).
  void TakePosition() { pos = transform()->position(); }

  void Start() override;
  void Update() override;

private:
  /// Its own mesh, looked up once rather than on every flashing frame.
  lb::MeshRenderer* Mesh();

  bool flashed_ = false;  // its tint carries a kick flash that has to go back to white
  lb::Ref<lb::MeshRenderer> mesh_;
};

}  // namespace Marvolt
