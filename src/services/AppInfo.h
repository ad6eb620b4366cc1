// The app's identity and link settings: name, store ids, publisher pages, social pages and the
// support address. The scene names the game; the settings `appInfo.*` override any of them
// (placeholders by default); the links are completed with their ids on the first frame.
#pragma once

#include "platform/SettingTable.h"
#include "platform/SingleInstance.h"
#include "platform/World.h"

#include <string>

namespace Marvolt {

class AppInfo : public lb::Component {
  LB_COMPONENT(AppInfo)
public:
  static AppInfo* Instance() { return instance_.Get(); }
  // Each starts as its setting's default in the settings table (appInfo.*).
  std::string APP_NAME = lb::SettingText({}, "appInfo.APP_NAME");
  std::string APPSTORE_ID = lb::SettingText({}, "appInfo.APPSTORE_ID");
  std::string BUNDLE_ID = lb::SettingText({}, "appInfo.BUNDLE_ID");
  std::string APPSTORE_LINK = lb::SettingText({}, "appInfo.APPSTORE_LINK");
  std::string PLAYSTORE_LINK = lb::SettingText({}, "appInfo.PLAYSTORE_LINK");
  std::string APPSTORE_SHARE_LINK = lb::SettingText({}, "appInfo.APPSTORE_SHARE_LINK");
  std::string PLAYSTORE_SHARE_LINK = lb::SettingText({}, "appInfo.PLAYSTORE_SHARE_LINK");
  std::string APPSTORE_HOMEPAGE = lb::SettingText({}, "appInfo.APPSTORE_HOMEPAGE");
  std::string PLAYSTORE_HOMEPAGE = lb::SettingText({}, "appInfo.PLAYSTORE_HOMEPAGE");
  std::string FACEBOOK_ID = lb::SettingText({}, "appInfo.FACEBOOK_ID");
  std::string TWITTER_NAME = lb::SettingText({}, "appInfo.TWITTER_NAME");
  std::string SUPPORT_EMAIL = lb::SettingText({}, "appInfo.SUPPORT_EMAIL");
  std::string FACEBOOK_LINK = lb::SettingText({}, "appInfo.FACEBOOK_LINK");
  std::string TWITTER_LINK = lb::SettingText({}, "appInfo.TWITTER_LINK");
  /// The version shown in the support mail's subject (setting `appInfo.version`).
  std::string version = lb::SettingText({}, "appInfo.version");

  static void Fields(lb::FieldList<AppInfo>& f) { f("APP_NAME", &AppInfo::APP_NAME)("version", &AppInfo::version); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override { lb::ReleaseInstance(instance_, this); }

private:
  static inline lb::Ref<AppInfo> instance_;
};

}  // namespace Marvolt
