// The main camera: follows the player during a run with a critically damped smooth motion at
// the offset it had from the spawn point, optionally keeping its x and y; publishes its
// position as "_CamPos" for the course's materials, with the course's bend and fog ("_Curvature",
// "_FogRange") so the scene that places the camera also says how far ahead reads; can shake
// and be put back to its start.
#pragma once

#include "platform/World.h"

namespace Marvolt {

/// The standard critically damped smoothing step toward `target` (no speed limit).
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float dt);

class CameraController : public lb::Component {
  LB_COMPONENT(CameraController)
public:
  lb::Ref<lb::Transform> playerTransform;
  float smoothTime = 0.1f;
  float shakeDuration = 0.1f;
  float shakeAmount = 0.2f;
  float decreaseFactor = 0.3f;
  glm::vec3 originalPos{0.0f};
  glm::vec3 camPos{0.0f};
  /// Downward bend of the course per squared unit of depth ahead of the camera ("_Curvature" x).
  float courseBend = 0.0015f;
  /// Distance from the camera where the course's haze begins and where it is whole ("_FogRange").
  glm::vec2 fogRange{100.0f, 420.0f};
  static void Fields(lb::FieldList<CameraController>& f) {
    f("playerTransform", &CameraController::playerTransform)("smoothTime", &CameraController::smoothTime)(
        "shakeDuration", &CameraController::shakeDuration)("shakeAmount", &CameraController::shakeAmount)(
        "decreaseFactor", &CameraController::decreaseFactor)("originalPos", &CameraController::originalPos)(
        "camPos", &CameraController::camPos)("courseBend", &CameraController::courseBend)("fogRange",
                                                                                          &CameraController::fogRange);
  }
  static void Methods(lb::MethodList<CameraController>& m) {
    m("ResetPos", &CameraController::ResetPos)("FixPosition", &CameraController::FixPosition)(
        "ShakeCamera", &CameraController::ShakeCamera);
  }

  void OnPlayerHasBeenSpawned(lb::Transform* player);
  void ResetPos();
  void FixPosition();
  void ShakeCamera();
  const glm::vec3& defaultPos() const { return defaultPos_; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

private:
  lb::Routine Shake();
  glm::vec3 velocity_{0.0f};
  glm::vec3 originalDistance_{0.0f};
  float currentShakeDuration_ = 0.0f;
  glm::vec3 defaultPos_{0.0f};
};

}  // namespace Marvolt
