// The maker's promotional video: downloaded once into the data folder and played from there on
// every later start. The download goes to a temporary file that becomes "videoFile.mp4" only
// after the answer has been checked, because the file's presence alone marks it as downloaded.
#pragma once

#include "platform/Http.h"
#include "platform/World.h"

#include <string>

namespace Marvolt {

class AdVideoScript : public lb::Component {
  LB_COMPONENT(AdVideoScript)
public:
  /// The download address; the setting `promoVideo.url` replaces the default, the scene may
  /// override both.
  std::string adVideoUrl;
  static void Fields(lb::FieldList<AdVideoScript>& f) { f("adVideoUrl", &AdVideoScript::adVideoUrl); }

  static constexpr const char* kFileName = "videoFile.mp4";

  void Start() override;
  lb::Routine AdVideoDownload();
  /// Why `request` may not be kept as the video; empty when it may.
  static std::string RejectReason(const lb::HttpRequest& request, std::size_t maxBytes);

  const std::string& videoPath() const { return videoPath_; }

private:
  void PlayLocal();
  std::string videoPath_;
};

}  // namespace Marvolt
