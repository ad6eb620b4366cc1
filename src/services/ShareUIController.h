// The game-over share panel: a still-picture / animated-clip switch, the preview of the death
// capture and the share button, which hands the picture and the share message to the device's
// share sheet (no animated clip is ever recorded: that format only logs).
#pragma once

#include "platform/NativeServices.h"
#include "platform/Routine.h"
#include "platform/World.h"

#include <string>

namespace Marvolt {

enum class ImageFormat { GIF = 0, PNG = 1 };

class ShareUIController : public lb::Component {
  LB_COMPONENT(ShareUIController)
public:
  /// The picture to show (the game-over screen sets it from the capture); not owned.
  const lb::Picture* ImgTex = nullptr;
  lb::Ref<lb::GameObject> modal, noImageMsg, staticImage, clipPlayer, noClipMsg, toolbar, statusbar, giphyLogo;
  ImageFormat ImageType = ImageFormat::PNG;

  static void Fields(lb::FieldList<ShareUIController>& f);
  static void Methods(lb::MethodList<ShareUIController>& m);
  void Awake() override;
  void OnEnable() override;

  void SwitchFormat();
  void Share();
  void SharePNG();
  void ShareGIF();
  void ShowToolbar();
  /// The capture's share template with the score and the app's name filled in.
  static std::string ConstructShareMessage(const std::string& shareTemplate, int score, const std::string& appName);
  std::string ConstructShareMessage() const;
  void LoadStaticImage();
  lb::Routine LoadAnimatedClip(float playStartDelay);
};

}  // namespace Marvolt
