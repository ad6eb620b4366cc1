// The slide-in routines and the gift button's day rule.
#include "ui/TweenObj.h"

#include "platform/Clock.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Tween.h"

namespace Marvolt {

using namespace lb;

namespace {
constexpr const char* kGiftButtonName = "GiftButton";
constexpr const char* kLastLoginKey = "LastLogin";
}  // namespace

void TweenObj::MakeButtonNotInteractable() {
  if (auto* button = GetComponent<Button>()) button->interactable = false;
  else Log::Warning("gift button: ", gameObject()->name(), " has no Button to disable");
}

bool TweenObj::IsGiftButton() const { return gameObject()->name() == kGiftButtonName; }

bool TweenObj::GiftAlreadyTaken() const {
  // Days of the month only: LastLogin 15 holds on the 1st-15th of every month.
  return Prefs().GetInt(kLastLoginKey, 0) >= world().clock().LocalNow().day;
}

void TweenObj::SetImageShown(bool shown) {
  if (auto* image = GetComponent<Image>()) image->SetEnabled(shown);
}

void TweenObj::Start() {
  // The image is not drawn until the first slide starts.
  SetImageShown(false);
  FirstPos = transform()->position();
  transform()->SetPosition(FirstPos + DeltaPos);
  SecondPos = transform()->position();
  StartRoutine(Show(DealyTime));
  if (IsGiftButton() && GiftAlreadyTaken()) {
    MakeButtonNotInteractable();
    StopAllRoutines();
  }
}

void TweenObj::Update() {
  // Interactivity is left alone here: only the first frame disables the button.
  if (IsGiftButton() && GiftAlreadyTaken()) StopAllRoutines();
}

void TweenObj::ShowImage() {
  EmitEvent("ui", {{"op", "ShowImage"}});
  StartRoutine(Show(DealyTime));
}

void TweenObj::DisappearImage() {
  EmitEvent("ui", {{"op", "DisappearImage"}});
  StartRoutine(Disappear(DealyTime));
}

Routine TweenObj::Show(float dt) {
  // From the second pass on, each slide takes `speed` and the next starts as it ends.
  for (;;) {
    co_await WaitSeconds{dt};
    Tween::MoveTo(*gameObject(), FirstPos, speed);
    SetImageShown(true);
    if (!repeat) co_return;
    co_await WaitSeconds{dt};
    Tween::MoveTo(*gameObject(), FirstPos + DeltaPos, speed);
    dt = speed;
  }
}

Routine TweenObj::Disappear(float dt) {
  co_await WaitSeconds{dt};
  Tween::MoveTo(*gameObject(), SecondPos, speed);
  SetImageShown(true);
  if (!repeat) co_return;
  co_await WaitSeconds{dt};
  Tween::MoveTo(*gameObject(), FirstPos + DeltaPos, speed);
  StartRoutine(Show(speed));
}

}  // namespace Marvolt
