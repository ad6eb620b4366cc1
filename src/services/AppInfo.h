// The app's identity and link settings: name, store ids, publisher pages, social pages and the
// support address. The scene names the game; the settings `appInfo.*` override any of them
// (placeholders by default); the links are completed with their ids on the first frame.
#pragma once

#include "platform/SingleInstance.h"
#include "platform/World.h"

#include <string>

namespace Marvolt {

class AppInfo : public lb::Component {
  LB_COMPONENT(AppInfo)
public:
  static AppInfo* Instance() { return instance_.Get(); }
  std::string APP_NAME = "[YOUR_APP_NAME]";
  std::string APPSTORE_ID = "[YOUR_APPSTORE_ID";
  std::string BUNDLE_ID = "[YOUR_BUNDLE_ID]";
  std::string APPSTORE_LINK = "itms-apps://itunes.apple.com/app/id";
  std::string PLAYSTORE_LINK = "market://details?id=";
  std::string APPSTORE_SHARE_LINK = "https://apps.apple.com/app/id";
  std::string PLAYSTORE_SHARE_LINK = "https://play.google.com/store/apps/details?id=";
  std::string APPSTORE_HOMEPAGE = "[YOUR_APPSTORE_PUBLISHER_LINK]";
  std::string PLAYSTORE_HOMEPAGE = "[YOUR_GOOGLEPLAY_PUBLISHER_NAME]";
  std::string FACEBOOK_ID = "[YOUR_FACEBOOK_PAGE_ID]";
  std::string TWITTER_NAME = "[YOUR_TWITTER_PAGE_NAME]";
  std::string SUPPORT_EMAIL = "[YOUR_SUPPORT_EMAIL]";
  std::string FACEBOOK_LINK = "https://www.facebook.com/";
  std::string TWITTER_LINK = "https://twitter.com/";
  /// The version shown in the support mail's subject (setting `appInfo.version`).
  std::string version = "1.0";

  static void Fields(lb::FieldList<AppInfo>& f) { f("APP_NAME", &AppInfo::APP_NAME)("version", &AppInfo::version); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override { lb::ReleaseInstance(instance_, this); }

private:
  static inline lb::Ref<AppInfo> instance_;
};

}  // namespace Marvolt
