// The rows of the settings table: every key the game reads, what it may hold, its default and
// who reads it. Keys and defaults are the game's outside face: change one only on purpose.
#include "platform/SettingTable.h"

namespace lb {

namespace {

using K = SettingKind;
// Seconds in a day, the largest value the http time rows below accept. Both ends of a range are
// included, so an http.timeout of 86400 is kept, while 90000 fails Fits: CheckSettings erases it
// with a warning ending "is not a number from 0.001 to 86400; keeping 15", and Setting then parses
// the row's "15". The timeouts start at 0.001 so that zero and negative values are refused,
// whereas http.lowSpeedTime may be 0. It is a double because lo and hi are; Figure still prints it
// without a fraction in warnings and in the Markdown table.
constexpr double kDay = 86400.0;

// clang-format off
constexpr SettingRow kRows[] = {
  {"window.width", K::Whole, 1, 16384, "540", "app/Settings", "the window's width in pixels (below 90×160 the window is 540×960)"},
  {"window.height", K::Whole, 1, 16384, "960", "app/Settings", "the window's height in pixels"},
  {"window.fullscreen", K::Flag, 0, 0, "false", "app/Settings", "the window fills the screen"},
  {"window.pauseInBackground", K::Flag, 0, 0, "true", "app/Settings", "the game pauses while its window is in the background"},
  {"window.renderScale", K::Number, 0.25, 1, "1", "app/Settings", "the share of the window's width and height the 3D scene is drawn at"},
  {"leaderboard.baseUrl", K::Address, 0, 0, "\"http://127.0.0.1:8787\"", "LeaderboardManagerCS", "the leaderboard server (a trailing / is dropped)"},
  {"leaderboard.region", K::Text, 0, 0, "null", "LeaderboardManagerCS", "when set, the region sent in place of the scene's"},
  {"http.connectTimeout", K::Number, 0.001, kDay, "5", "app/Settings", "seconds to reach a server"},
  {"http.timeout", K::Number, 0.001, kDay, "15", "app/Settings", "seconds for a whole answer"},
  {"http.downloadTimeout", K::Number, 0.001, kDay, "60", "app/Settings", "seconds for a whole download"},
  {"http.lowSpeedLimit", K::Whole, 0, 1e9, "100", "app/Settings", "bytes a second under which, for lowSpeedTime, a transfer is aborted"},
  {"http.lowSpeedTime", K::Whole, 0, kDay, "10", "app/Settings", "seconds under lowSpeedLimit before a transfer is aborted"},
  {"http.maxRedirects", K::Whole, 0, 20, "3", "app/Settings", "redirects followed, only to http and https"},
  {"http.maxTextBytes", K::Whole, 1, 1e9, "1048576", "app/Settings", "bytes an answer may hold"},
  {"http.maxDownloadBytes", K::Whole, 1, 1e10, "67108864", "app/Settings", "bytes a download may hold"},
  {"music.folder", K::Text, 0, 0, "null", "app/SongSetup", "the folder the player's own songs are read from (absent or empty: the player's music folder in the window, none headless)"},
  {"ads.placements.default", K::Name, 0, 0, "\"video\"", "Brisko_Ads_Manager", "the plain video's placement"},
  {"ads.placements.rewarded", K::Name, 0, 0, "\"rewardedVideo\"", "Brisko_Ads_Manager, HouseAds", "the rewarded video's placement"},
  {"promoVideo.url", K::Text, 0, 0, "\"https://example.com/promo/videoFile.mp4\"", "AdVideoScript", "where the house ads' video is fetched from (empty: nothing is asked)"},
  {"platform", K::Choice, 0, 0, "\"other\"", "BriskoMaster, Utilities", "the phone whose paths the services take (other: the desktop)", "ios|android|other"},
  {"links.store.ios", K::Text, 0, 0, "\"https://apps.apple.com/app/id0000000000\"", "BriskoMaster", "the store page (ios)"},
  {"links.store.android", K::Text, 0, 0, "\"https://play.google.com/store/apps/details?id=com.example.lanebeat\"", "BriskoMaster", "the store page (android and the desktop)"},
  {"links.moreGames.ios", K::Text, 0, 0, "\"https://apps.apple.com/developer/id0000000000\"", "BriskoMaster", "the publisher's page (ios)"},
  {"links.moreGames.android", K::Text, 0, 0, "\"https://play.google.com/store/apps/developer?id=Example\"", "BriskoMaster", "the publisher's page (android and the desktop)"},
  {"links.social.facebookShare.ios", K::Text, 0, 0, "\"https://apps.apple.com/app/id0000000000\"", "BriskoMaster", "the address a Facebook share carries (ios)"},
  {"links.social.facebookShare.other", K::Text, 0, 0, "\"https://play.google.com/store/apps/details?id=com.example.lanebeat\"", "BriskoMaster", "the address a Facebook share carries (elsewhere)"},
  {"links.share", K::Text, 0, 0, "\"https://example.com/lanebeat\"", "BriskoMaster", "the address a share carries"},
  {"links.storeId", K::Text, 0, 0, "\"com.example.lanebeat\"", "BriskoMaster", "the application's id in the store"},
  {"appInfo.APP_NAME", K::Text, 0, 0, "\"[YOUR_APP_NAME]\"", "AppInfo", "the game's name (the game scene sets Lanebeat)"},
  {"appInfo.APPSTORE_ID", K::Text, 0, 0, "\"[YOUR_APPSTORE_ID\"", "AppInfo", "the App Store id, added to the App Store links"},
  {"appInfo.BUNDLE_ID", K::Text, 0, 0, "\"[YOUR_BUNDLE_ID]\"", "AppInfo", "the bundle id, added to the Play Store links"},
  {"appInfo.APPSTORE_LINK", K::Text, 0, 0, "\"itms-apps://itunes.apple.com/app/id\"", "AppInfo", "the App Store link's prefix"},
  {"appInfo.PLAYSTORE_LINK", K::Text, 0, 0, "\"market://details?id=\"", "AppInfo", "the Play Store link's prefix"},
  {"appInfo.APPSTORE_SHARE_LINK", K::Text, 0, 0, "\"https://apps.apple.com/app/id\"", "AppInfo", "the shared App Store link's prefix"},
  {"appInfo.PLAYSTORE_SHARE_LINK", K::Text, 0, 0, "\"https://play.google.com/store/apps/details?id=\"", "AppInfo", "the shared Play Store link's prefix"},
  {"appInfo.APPSTORE_HOMEPAGE", K::Text, 0, 0, "\"[YOUR_APPSTORE_PUBLISHER_LINK]\"", "AppInfo", "the publisher's App Store page"},
  {"appInfo.PLAYSTORE_HOMEPAGE", K::Text, 0, 0, "\"[YOUR_GOOGLEPLAY_PUBLISHER_NAME]\"", "AppInfo", "the publisher's Play Store page"},
  {"appInfo.FACEBOOK_ID", K::Text, 0, 0, "\"[YOUR_FACEBOOK_PAGE_ID]\"", "AppInfo", "the Facebook page's id"},
  {"appInfo.TWITTER_NAME", K::Text, 0, 0, "\"[YOUR_TWITTER_PAGE_NAME]\"", "AppInfo", "the Twitter page's name"},
  {"appInfo.SUPPORT_EMAIL", K::Text, 0, 0, "\"[YOUR_SUPPORT_EMAIL]\"", "AppInfo", "where the support mail goes"},
  {"appInfo.FACEBOOK_LINK", K::Text, 0, 0, "\"https://www.facebook.com/\"", "AppInfo", "the Facebook link's prefix"},
  {"appInfo.TWITTER_LINK", K::Text, 0, 0, "\"https://twitter.com/\"", "AppInfo", "the Twitter link's prefix"},
  {"appInfo.version", K::Text, 0, 0, "\"1.0\"", "AppInfo", "the version in the support mail's subject"},
};
// clang-format on

}  // namespace

// The span views a constant array with static storage, so it and the row references SettingRowOf
// returns stay valid for the whole run. Row order is the order of the warnings and of the Markdown
// table. Keys must be unique: SettingRowOf stops at the first match, yet CheckSettings would apply
// both rows. Each fallback must parse as JSON, so a text default carries its own quotes inside the
// literal. Defaults skip Fits, which lets a Text row use "null" for no default; SettingText turns
// that into an empty string, but SettingFlag or SettingNumber would throw on it.
std::span<const SettingRow> SettingRows() { return kRows; }

}  // namespace lb
