// The death capture: the frame the player died in is drawn once more as a screenshot (the
// canvases kept out of screenshots left out), and its pixels are read back into
// CapturedScreenshot (the same picture each time).
#include "services/ScreenshotSharer.h"

#include "course/PlayerController.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "ui/UIManager.h"

namespace Marvolt {

void ScreenshotSharer::Fields(lb::FieldList<ScreenshotSharer>& f) {
  f("disableSharing", &ScreenshotSharer::disableSharing)("shareMessage", &ScreenshotSharer::shareMessage)(
      "pngFilename", &ScreenshotSharer::pngFilename);
}

void ScreenshotSharer::Awake() {
  sharedImageFormat = SharedImageType::PNG;
  lb::KeepFirstInstance(instance_, this);
}

void ScreenshotSharer::OnEnable() { PlayerController::PlayerDied.Subscribe(this, &ScreenshotSharer::OnPlayerDied); }
void ScreenshotSharer::OnDisable() { PlayerController::PlayerDied.Unsubscribe(this, &ScreenshotSharer::OnPlayerDied); }
void ScreenshotSharer::OnDestroy() {
  PlayerController::PlayerDied.Unsubscribe(this, &ScreenshotSharer::OnPlayerDied);
  lb::ReleaseInstance(instance_, this);
}

void ScreenshotSharer::OnPlayerDied() {
  PremiumFeaturesManager* premium = PremiumFeaturesManager::Instance();
  if (!premium || !premium->enablePremiumFeatures || disableSharing) return;
  if (sharedImageFormat == SharedImageType::GIF) return;
  // The picture is this frame as a screenshot draws it: the game's own screen, without the death
  // flash or an ad that comes up with the game over.
  world().interface().RequestScreenshot();
  StartRoutine(CaptureRoutine());
}

lb::Routine ScreenshotSharer::CaptureRoutine() {
  co_await lb::EndOfFrame{};
  Capture();
}

void ScreenshotSharer::Capture() {
  // Read into a spare picture so a failed read keeps the last good capture.
  lb::Picture shot;
  if (!lb::ReadScreen(shot) || shot.empty()) {
    lb::Log::Info("share: no frame to capture (no window)");
    return;
  }
  CapturedScreenshot = std::move(shot);
  ++captures;
  EmitEvent(
      "share",
      {{"op", "Capture"}, {"text", ""}, {"width", CapturedScreenshot.width}, {"height", CapturedScreenshot.height}});
}

}  // namespace Marvolt
