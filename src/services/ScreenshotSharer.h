// Photographs the game screen when the player dies, into one picture that lives for the whole
// game and is overwritten by each capture; the game-over screen's share panel shows it.
#pragma once

#include "platform/NativeServices.h"
#include "platform/Routine.h"
#include "platform/SingleInstance.h"
#include "platform/World.h"

#include <string>

namespace Marvolt {

enum class SharedImageType { PNG = 0, GIF = 1, Both = 2 };

class ScreenshotSharer : public lb::Component {
  LB_COMPONENT(ScreenshotSharer)
public:
  static ScreenshotSharer* Instance() { return instance_.Get(); }
  bool disableSharing = false;
  SharedImageType sharedImageFormat = SharedImageType::Both;
  static constexpr const char* kDefaultShareMessage = "Awesome! I've just scored [score] in [AppName]! [#AppName]";
  std::string shareMessage = kDefaultShareMessage;
  std::string pngFilename = "screenshot";
  /// The last capture; empty until one succeeded.
  lb::Picture CapturedScreenshot;
  int captures = 0;

  static void Fields(lb::FieldList<ScreenshotSharer>& f);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  /// The death listener: starts the capture unless sharing or the premium features are off.
  void OnPlayerDied();

private:
  lb::Routine CaptureRoutine();
  void Capture();
  static inline lb::Ref<ScreenshotSharer> instance_;
};

}  // namespace Marvolt
