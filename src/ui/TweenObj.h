// Slide-in: an interface object starts DeltaPos away from where the scene put it and slides in
// after DealyTime, optionally in and out for ever. On the object named "GiftButton" it is also
// the daily gift rule: while the stored "LastLogin" is at least today's day of the month the
// button stays off-screen and cannot be pressed.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class TweenObj : public lb::Component {
  LB_COMPONENT(TweenObj)
public:
  float DealyTime = 0.0f;
  glm::vec3 DeltaPos{0.0f};
  float speed = 0.5f;
  bool repeat = false;
  static void Fields(lb::FieldList<TweenObj>& f) {
    f("DealyTime", &TweenObj::DealyTime)("DeltaPos", &TweenObj::DeltaPos)("speed", &TweenObj::speed)("repeat",
                                                                                                     &TweenObj::repeat);
  }
  static void Methods(lb::MethodList<TweenObj>& m) {
    m("ShowImage", &TweenObj::ShowImage)("DisappearImage", &TweenObj::DisappearImage);
  }

  /// Starts Show(DealyTime).
  void ShowImage();
  /// Starts Disappear(DealyTime).
  void DisappearImage();
  /// After `dt` seconds slides to the resting position; when repeating, then in and out.
  lb::Routine Show(float dt);
  /// After `dt` seconds slides to the off-screen position; when repeating, hands over to Show.
  lb::Routine Disappear(float dt);

  /// Whether the gift rule holds now: the stored "LastLogin" is at least today's day of month.
  bool GiftAlreadyTaken() const;

  void Start() override;
  void Update() override;

private:
  void SetImageShown(bool shown);
  void MakeButtonNotInteractable();
  bool IsGiftButton() const;

  glm::vec3 FirstPos{0.0f};
  glm::vec3 SecondPos{0.0f};
};

}  // namespace Marvolt
