// The app-info settings, read when the component wakes; links completed on its first frame.
#include "services/AppInfo.h"


namespace Marvolt {

// Overrides have to be in place here, before Start appends the ids: a link or id replaced later
// would miss its completion. A key is the part after "appInfo.", so the row "APPSTORE_ID" reads
// the setting "appInfo.APPSTORE_ID".
void AppInfo::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
  // A new field needs a row here besides its default in the header; without the row a given
  // setting never reaches it.
  const std::pair<const char*, std::string*> keys[] = {{"APP_NAME", &APP_NAME},
                                                       {"APPSTORE_ID", &APPSTORE_ID},
                                                       {"BUNDLE_ID", &BUNDLE_ID},
                                                       {"APPSTORE_LINK", &APPSTORE_LINK},
                                                       {"PLAYSTORE_LINK", &PLAYSTORE_LINK},
                                                       {"APPSTORE_SHARE_LINK", &APPSTORE_SHARE_LINK},
                                                       {"PLAYSTORE_SHARE_LINK", &PLAYSTORE_SHARE_LINK},
                                                       {"APPSTORE_HOMEPAGE", &APPSTORE_HOMEPAGE},
                                                       {"PLAYSTORE_HOMEPAGE", &PLAYSTORE_HOMEPAGE},
                                                       {"FACEBOOK_ID", &FACEBOOK_ID},
                                                       {"TWITTER_NAME", &TWITTER_NAME},
                                                       {"SUPPORT_EMAIL", &SUPPORT_EMAIL},
                                                       {"FACEBOOK_LINK", &FACEBOOK_LINK},
                                                       {"TWITTER_LINK", &TWITTER_LINK},
                                                       {"version", &version}};
  // Only a given setting overrides: the scene's own values (the game's name) stay otherwise.
  for (const auto& [key, field] : keys)
    if (auto v = lb::GivenSetting(world().settings(), std::string("appInfo.") + key)) *field = v->get<std::string>();
}

// Appends in place, so it may run only once per component: "store/id" with id "123" becomes
// "store/id123", and a second run would make it "store/id123123". A link setting must therefore
// end exactly where its id belongs.
void AppInfo::Start() {
  APPSTORE_LINK += APPSTORE_ID;
  APPSTORE_SHARE_LINK += APPSTORE_ID;
  // Google Play addresses an app by its package name, hence the bundle id here.
  PLAYSTORE_LINK += BUNDLE_ID;
  PLAYSTORE_SHARE_LINK += BUNDLE_ID;
  FACEBOOK_LINK += FACEBOOK_ID;
  TWITTER_LINK += TWITTER_NAME;
}

}  // namespace Marvolt
