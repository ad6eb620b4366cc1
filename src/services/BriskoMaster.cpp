// The native-services facade. Every address it opens and every share it sends is reported in
// the event stream (`native`, `share`); entered texts never are.
#include "services/BriskoMaster.h"

#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/Log.h"
#include "platform/SettingTable.h"
#include "services/ScreenshotSharer.h"
#include "services/Utilities.h"
#include "ui/PopupManager.h"

namespace Marvolt {

namespace {

/// A link the scene left empty takes its setting (given, else the settings table's placeholder).
void FillFromSettings(std::string& field, const nlohmann::json& all, const char* key) {
  if (field.empty()) field = lb::SettingText(all, key);
}

}  // namespace

// The two Facebook links and storeApplicationId are not listed, so they come from the settings in
// Awake. The button labels, placeholders, badge number and excluded options are not listed either
// and keep their header defaults unless code changes them.
void BriskoMaster::Fields(lb::FieldList<BriskoMaster>& f) {
  f("MarketiOSURL", &BriskoMaster::MarketiOSURL)("MarketAndroidURL", &BriskoMaster::MarketAndroidURL)(
      "MoreGamesiOSURL", &BriskoMaster::MoreGamesiOSURL)("MoreGamesAndroidURL", &BriskoMaster::MoreGamesAndroidURL)(
      "m_shareMessage", &BriskoMaster::m_shareMessage)("m_shareURL", &BriskoMaster::m_shareURL)(
      "m_title", &BriskoMaster::m_title)("m_message", &BriskoMaster::m_message)(
      "m_shareImageRelativePath", &BriskoMaster::m_shareImageRelativePath);
}

// Every entry takes no parameters and returns nothing; what an operation needs, it reads from the
// fields. That is why OpenStoreURL stands here and OpenStoreLink, which wants an id, does not.
void BriskoMaster::Methods(lb::MethodList<BriskoMaster>& m) {
  m("OpenRateUs", &BriskoMaster::OpenRateUs)("RateUs", &BriskoMaster::RateUs)("MoreGames", &BriskoMaster::MoreGames)(
      "OpenStoreURL", &BriskoMaster::OpenStoreURL)("AskForReviewNow", &BriskoMaster::AskForReviewNow)(
      "AuthenticateUser", &BriskoMaster::AuthenticateUser)("SignOut", &BriskoMaster::SignOut)(
      "ShowAlertDialogWithSingleButton", &BriskoMaster::ShowAlertDialogWithSingleButton)(
      "ShowAlertDialogWithMultipleButtons", &BriskoMaster::ShowAlertDialogWithMultipleButtons)(
      "ShowPlainTextPromptDialog", &BriskoMaster::ShowPlainTextPromptDialog)(
      "ShowSecuredTextPromptDialog", &BriskoMaster::ShowSecuredTextPromptDialog)(
      "ShowLoginPromptDialog", &BriskoMaster::ShowLoginPromptDialog)("ShowShortDurationToast",
                                                                     &BriskoMaster::ShowShortDurationToast)(
      "ShowLongDurationToast", &BriskoMaster::ShowLongDurationToast)("SetApplicationIconBadgeNumber",
                                                                     &BriskoMaster::SetApplicationIconBadgeNumber)(
      "ShareURLOnFB", &BriskoMaster::ShareURLOnFB)("ShareScreenshotOnFB", &BriskoMaster::ShareScreenshotOnFB)(
      "ShareImageOnFB", &BriskoMaster::ShareImageOnFB)("ShareTextMessageOnTwitter",
                                                       &BriskoMaster::ShareTextMessageOnTwitter)(
      "ShareURLOnTwitter", &BriskoMaster::ShareURLOnTwitter)("ShareScreenshotOnTwitter",
                                                             &BriskoMaster::ShareScreenshotOnTwitter)(
      "ShareImageOnTwitter", &BriskoMaster::ShareImageOnTwitter)("ShareTextMessageOnWhatsApp",
                                                                 &BriskoMaster::ShareTextMessageOnWhatsApp)(
      "ShareScreenshotOnWhatsApp", &BriskoMaster::ShareScreenshotOnWhatsApp)(
      "ShareImageOnWhatsApp", &BriskoMaster::ShareImageOnWhatsApp)("ShareTextMessageOnSocialNetwork",
                                                                   &BriskoMaster::ShareTextMessageOnSocialNetwork)(
      "ShareScreenShotOnSocialNetwork", &BriskoMaster::ShareScreenShotOnSocialNetwork)(
      "ShareImageOnSocialNetwork", &BriskoMaster::ShareImageOnSocialNetwork)("ShareURLOnSocialNetwork",
                                                                             &BriskoMaster::ShareURLOnSocialNetwork)(
      "ShareTextMessageUsingShareSheet", &BriskoMaster::ShareTextMessageUsingShareSheet)(
      "ShareURLUsingShareSheet", &BriskoMaster::ShareURLUsingShareSheet)("ShareScreenShotUsingShareSheet",
                                                                         &BriskoMaster::ShareScreenShotUsingShareSheet)(
      "ShareImageAtPathUsingShareSheet", &BriskoMaster::ShareImageAtPathUsingShareSheet);
}

// The other methods read these fields directly and have no fallback of their own, so the filling
// has to happen before any of them is used. A field left empty here would be opened or shared as
// an empty address.
void BriskoMaster::Awake() {
  // A later duplicate leaves before the filling and keeps whatever the scene gave it.
  if (!lb::KeepFirstInstance(instance_, this)) return;
  // The scene may name its own addresses; the settings fill the rest, placeholders the remainder.
  const nlohmann::json& all = world().settings();
  FillFromSettings(MarketiOSURL, all, "links.store.ios");
  FillFromSettings(MarketAndroidURL, all, "links.store.android");
  FillFromSettings(MoreGamesiOSURL, all, "links.moreGames.ios");
  FillFromSettings(MoreGamesAndroidURL, all, "links.moreGames.android");
  FillFromSettings(fbStoreLinkiOS, all, "links.social.facebookShare.ios");
  FillFromSettings(fbStoreLinkOther, all, "links.social.facebookShare.other");
  FillFromSettings(m_shareURL, all, "links.share");
  FillFromSettings(storeApplicationId, all, "links.storeId");
}

// Only the iPhone signs in by itself; elsewhere it takes a call to AuthenticateUser. A player who
// is already signed in is not signed in again, so SignInFinished does not run and the leaderboard
// name is left alone.
void BriskoMaster::Start() {
  if (Platform() == lb::DevicePlatform::IPhone && !IsAuthenticated()) AuthenticateUser();
}

// Worked out from the settings at each call rather than from the build target, so the settings
// decide which addresses the store, more-games and Facebook link methods pick.
lb::DevicePlatform BriskoMaster::Platform() const { return lb::PlatformFromSettings(world().settings()); }


// ---- Game services ----

bool BriskoMaster::IsAuthenticated() { return lb::Native().IsSignedIn(); }
bool BriskoMaster::IsGameServicesAvailable() { return lb::Native().GameServicesAvailable(); }

void BriskoMaster::AuthenticateUser() {
  // Marks the attempt; "SignedIn" follows only on success. The message that comes with the result
  // is dropped, so a failed sign-in shows in the stream as this event alone.
  EmitEvent("native", {{"op", "AuthenticateUser"}});
  lb::Ref<BriskoMaster> self = this;
  lb::Native().SignIn([self](bool ok, const std::string&) {
    // The facade may be gone when a slow sign-in finishes: then nobody is told.
    if (BriskoMaster* b = self.Get()) b->SignInFinished(ok);
  });
}

void BriskoMaster::SignInFinished(bool ok) {
  if (!ok) return;
  LeaderboardManagerCS* board = LeaderboardManagerCS::Instance();
  const std::string alias = lb::Native().Alias();
  EmitEvent("native", {{"op", "SignedIn"}});
  // The event above is already out at this point, but the stored "PlayerName" stays as it was.
  if (!board) {
    lb::Log::Warning("native: signed in, but there is no leaderboard to take the name");
    return;
  }
  // The name is set before the score goes in, so the submission runs with the signed-in alias on
  // the board. What is stored afterwards is the board's name, not the local alias, so a change
  // made to it during the submission would be saved too.
  board->lName = alias;
  board->SubmitScore(0);
  world().prefs().SetString("PlayerName", board->lName);
}

// Leaves the leaderboard's name and the stored "PlayerName" untouched: the alias outlives the
// session.
void BriskoMaster::SignOut() {
  EmitEvent("native", {{"op", "SignOut"}});
  lb::Native().SignOut();
}

// ---- Dialogs and toasts ----

void BriskoMaster::ShowAlertDialogWithSingleButton() {
  // Both alerts report the same op, as do the three prompts and the two toasts among themselves,
  // so the stream tells the kind of dialog but not the variant.
  EmitEvent("native", {{"op", "Alert"}});
  // The service takes a list of labels; the single button is a list of one, and m_buttons plays no
  // part.
  lb::Native().Alert(m_title, m_message, {m_button}, [](const std::string&) {});
}
void BriskoMaster::ShowAlertDialogWithMultipleButtons() {
  EmitEvent("native", {{"op", "Alert"}});
  lb::Native().Alert(m_title, m_message, m_buttons, [](const std::string&) {});
}
void BriskoMaster::ShowPlainTextPromptDialog() {
  EmitEvent("native", {{"op", "Prompt"}});
  lb::Native().Prompt(lb::PromptKind::PlainText, m_title, m_message, {m_usernamePlaceHolder}, m_buttons,
                      [](const std::string&, const std::vector<std::string>&) {});
}
void BriskoMaster::ShowSecuredTextPromptDialog() {
  EmitEvent("native", {{"op", "Prompt"}});
  lb::Native().Prompt(lb::PromptKind::SecuredText, m_title, m_message, {m_passwordPlaceHolder}, m_buttons,
                      [](const std::string&, const std::vector<std::string>&) {});
}
void BriskoMaster::ShowLoginPromptDialog() {
  EmitEvent("native", {{"op", "Prompt"}});
  // The login prompt is the one with two placeholders, the name before the password; the other two
  // prompts pass one.
  lb::Native().Prompt(lb::PromptKind::Login, m_title, m_message, {m_usernamePlaceHolder, m_passwordPlaceHolder},
                      m_buttons, [](const std::string&, const std::vector<std::string>&) {});
}
void BriskoMaster::ShowShortDurationToast() {
  EmitEvent("native", {{"op", "Toast"}});
  lb::Native().Toast(m_message, false);
}
void BriskoMaster::ShowLongDurationToast() {
  EmitEvent("native", {{"op", "Toast"}});
  lb::Native().Toast(m_message, true);
}

// ---- Store, rating and utilities ----

void BriskoMaster::Open(const char* op, const std::string& address) {
  // Reported before the address is handed over, so the event shows what was asked for, not that
  // anything opened. Addresses should go through here rather than straight to OpenUrl, or they
  // would be missing from the stream.
  EmitEvent("native", {{"op", op}, {"url", address}});
  lb::Native().OpenUrl(address);
}

// The desktop (platform "other") takes the Android path: without it these buttons are dead there.
void BriskoMaster::RateUs() {
  // One press gives two events with the op "RateUs": "ui" for the button, then "native" with the
  // address from Open. A reader that counts by op alone would count the press twice. MoreGames
  // works the same way.
  ++rateNowRequests;
  EmitEvent("ui", {{"op", "RateUs"}});  // the button event, as before the native services
  Open("RateUs", Platform() == lb::DevicePlatform::IPhone ? MarketiOSURL : MarketAndroidURL);
}

// Brings up only the popup; no address is opened here, that is the work of RateUs.
void BriskoMaster::OpenRateUs() {
  EmitEvent("ui", {{"op", "OpenRateUs"}});
  ++rateUsRequests;
  if (PopupManager* popups = PopupManager::Instance()) popups->OpenRateUs();
}

void BriskoMaster::MoreGames() {
  ++moreGamesRequests;
  EmitEvent("ui", {{"op", "MoreGames"}});  // the button event, as before the native services
  Open("MoreGames", Platform() == lb::DevicePlatform::IPhone ? MoreGamesiOSURL : MoreGamesAndroidURL);
}

void BriskoMaster::OpenStoreURL() { OpenStoreLink(storeApplicationId); }

void BriskoMaster::OpenStoreLink(const std::string& _applicationID) {
  // The id is escaped: a setting holding "&" or "/" must not reshape the store address.
  const std::string id = Utilities::EscapeURL(_applicationID);
  // The App Store wants "id" before the number and Google Play takes the package name as a query
  // value: "123" ends in "app/id123", "com.a.b" in "details?id=com.a.b". The id must come without
  // the prefix, since "id123" would end in "idid123", and it must be of the kind the current
  // platform uses.
  const std::string address = Platform() == lb::DevicePlatform::IPhone
                                  ? "https://apps.apple.com/app/id" + id
                                  : "https://play.google.com/store/apps/details?id=" + id;
  Open("OpenStoreLink", address);
}

// With reviews disabled nothing is reported either. The event means that a review was requested;
// the system may still decide to show no dialog.
void BriskoMaster::AskForReviewNow() {
  if (!lb::Native().ReviewEnabled()) return;
  EmitEvent("native", {{"op", "AskForReviewNow"}});
  lb::Native().RequestReview();
}

std::string BriskoMaster::GetUUID() { return lb::Native().DeviceId(); }

void BriskoMaster::SetApplicationIconBadgeNumber() {
  EmitEvent("native", {{"op", "SetApplicationIconBadgeNumber"}, {"badge", m_applicationBadgeNumber}});
}

// The slash is always added, so the relative path must not begin with one: "/data" and "pic.png"
// give "/data/pic.png". The folder is static, shared by all instances, and has to be set before an
// image is shared.
std::string BriskoMaster::GetImageFullPath() const { return dataFolder + "/" + m_shareImageRelativePath; }

// ---- Shares ----

bool BriskoMaster::IsFBShareServiceAvailable() { return lb::Native().ShareServiceAvailable("facebook"); }
// The availability checks are there for callers: Share consults none of them and passes its
// request on regardless.
bool BriskoMaster::IsTwitterShareServiceAvailable() { return lb::Native().ShareServiceAvailable("twitter"); }
bool BriskoMaster::IsWhatsAppServiceAvailable() { return lb::Native().ShareServiceAvailable("whatsapp"); }

// The public share methods differ only in the arguments they pass here. ShareURLOnTwitter, for
// example, yields composer "twitter", the share message as text, m_shareURL as link and no
// attachment. An empty link means that none is sent.
void BriskoMaster::Share(const char* op, const char* composer, bool withText, const std::string& link, Attach attach,
                         bool sheet) {
  lb::ShareRequest r;
  r.composer = composer;
  if (withText) r.text = m_shareMessage;
  r.link = link;
  // The flag only asks for placement at the touch; it does not choose the composer, for the
  // "social" shares set it too.
  r.anchorAtTouch = sheet;
  // Turned into a string so that the text is compared; == on two C strings would compare their
  // addresses. The excluded options go only with the "sheet" composer.
  if (std::string(composer) == "sheet") r.excluded = m_excludedOptions;
  if (attach == Attach::Screenshot) {
    ScreenshotSharer* shots = ScreenshotSharer::Instance();
    // The request borrows the sharer's picture instead of copying it here, so that picture must
    // stay valid for as long as the request's pointer is used.
    if (shots && !shots->CapturedScreenshot.empty()) r.picture = &shots->CapturedScreenshot;
    else lb::Log::Info("share: no screenshot has been taken; sharing without one");
  } else if (attach == Attach::Image) {
    // Only the path is put together; whether a file is there is not checked at this point.
    r.imagePath = GetImageFullPath();
  }
  // "text" is present even when empty, "url" only when there is a link. Attachments are not
  // mentioned, so a screenshot share is recognised by its op.
  nlohmann::ordered_json fields{{"op", op}, {"text", r.text}};
  if (!r.link.empty()) fields["url"] = r.link;
  EmitEvent("share", fields);
  // A composer can stay open longer than this component lives; the reference then yields null and
  // the result is dropped.
  lb::Ref<BriskoMaster> self = this;
  lb::Native().Share(r, [self](lb::ShareResult result) {
    if (BriskoMaster* b = self.Get()) b->FinishedSharing(result);
  });
}

void BriskoMaster::ShareURLOnFB() {
  // Facebook gets a store link of its own for each platform, while Twitter and the share sheet
  // send m_shareURL.
  Share("ShareURLOnFB", "facebook", true, Platform() == lb::DevicePlatform::IPhone ? fbStoreLinkiOS : fbStoreLinkOther,
        Attach::None, false);
}
void BriskoMaster::ShareScreenshotOnFB() {
  Share("ShareScreenshotOnFB", "facebook", true, "", Attach::Screenshot, false);
}
void BriskoMaster::ShareImageOnFB() { Share("ShareImageOnFB", "facebook", true, "", Attach::Image, false); }
void BriskoMaster::ShareTextMessageOnTwitter() {
  Share("ShareTextMessageOnTwitter", "twitter", true, "", Attach::None, false);
}
void BriskoMaster::ShareURLOnTwitter() { Share("ShareURLOnTwitter", "twitter", true, m_shareURL, Attach::None, false); }
void BriskoMaster::ShareScreenshotOnTwitter() {
  Share("ShareScreenshotOnTwitter", "twitter", true, "", Attach::Screenshot, false);
}
void BriskoMaster::ShareImageOnTwitter() { Share("ShareImageOnTwitter", "twitter", true, "", Attach::Image, false); }
void BriskoMaster::ShareTextMessageOnWhatsApp() {
  Share("ShareTextMessageOnWhatsApp", "whatsapp", true, "", Attach::None, false);
}
void BriskoMaster::ShareScreenshotOnWhatsApp() {
  // WhatsApp pictures go without the share message, so their event carries an empty text.
  Share("ShareScreenshotOnWhatsApp", "whatsapp", false, "", Attach::Screenshot, false);
}
void BriskoMaster::ShareImageOnWhatsApp() {
  Share("ShareImageOnWhatsApp", "whatsapp", false, "", Attach::Image, false);
}
void BriskoMaster::ShareTextMessageOnSocialNetwork() {
  Share("ShareTextMessageOnSocialNetwork", "social", true, "", Attach::None, true);
}
void BriskoMaster::ShareScreenShotOnSocialNetwork() {
  Share("ShareScreenShotOnSocialNetwork", "social", true, "", Attach::Screenshot, true);
}
void BriskoMaster::ShareImageOnSocialNetwork() {
  Share("ShareImageOnSocialNetwork", "social", true, "", Attach::Image, true);
}
void BriskoMaster::ShareURLOnSocialNetwork() {
  // The only share that is counted and that reports a "ui" event before its "share" event. Its
  // link is the more-games address, not m_shareURL, so changing that address changes both this
  // share and the MoreGames button.
  ++shareRequests;
  EmitEvent("ui", {{"op", "ShareURLOnSocialNetwork"}});  // the button event, as before the native services
  Share("ShareURLOnSocialNetwork", "social", true,
        Platform() == lb::DevicePlatform::IPhone ? MoreGamesiOSURL : MoreGamesAndroidURL, Attach::None, true);
}
void BriskoMaster::ShareTextMessageUsingShareSheet() {
  Share("ShareTextMessageUsingShareSheet", "sheet", true, "", Attach::None, true);
}
void BriskoMaster::ShareURLUsingShareSheet() {
  Share("ShareURLUsingShareSheet", "sheet", true, m_shareURL, Attach::None, true);
}
void BriskoMaster::ShareScreenShotUsingShareSheet() {
  Share("ShareScreenShotUsingShareSheet", "sheet", true, "", Attach::Screenshot, true);
}
void BriskoMaster::ShareImageAtPathUsingShareSheet() {
  Share("ShareImageAtPathUsingShareSheet", "sheet", true, "", Attach::Image, true);
}

}  // namespace Marvolt
