// The app-info settings, read when the component wakes; links completed on its first frame.
#include "services/AppInfo.h"

#include "platform/Log.h"

namespace Marvolt {

// Lays the text values found under appInfo in the settings over the fields' defaults, then builds
// the links by appending ids to them. The order matters: Awake replaces whole fields, so the ids
// and link prefixes must be in place before Start joins them. A settings value for one of these
// links is therefore a prefix without its id. Missing or unusable settings leave the defaults
// standing.
void AppInfo::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
  const nlohmann::json& all = world().settings();
  if (!all.is_object() || !all.contains("appInfo")) return;
  const nlohmann::json& info = all["appInfo"];
  if (!info.is_object()) {
    lb::Log::Warning("settings: appInfo must be an object; using the placeholders");
    return;
  }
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
  for (const auto& [key, field] : keys) {
    if (!info.contains(key)) continue;
    // An empty string is text too, so it clears the default; a bare number such as 12 for version
    // is refused with a warning.
    if (info[key].is_string()) *field = info[key].get<std::string>();
    else lb::Log::Warning("settings: appInfo.", key, " must be text; keeping ", *field);
  }
}

void AppInfo::Start() {
  // Appends in place, so a second run would add the ids again: prefix "id" with APPSTORE_ID "42"
  // gives "id42", then "id4242".
  APPSTORE_LINK += APPSTORE_ID;
  APPSTORE_SHARE_LINK += APPSTORE_ID;
  PLAYSTORE_LINK += BUNDLE_ID;
  PLAYSTORE_SHARE_LINK += BUNDLE_ID;
  FACEBOOK_LINK += FACEBOOK_ID;
  TWITTER_LINK += TWITTER_NAME;
}

}  // namespace Marvolt
