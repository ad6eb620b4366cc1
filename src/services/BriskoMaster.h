// The native-services facade: game-services sign-in, dialogs and toasts, store links and the
// rating prompt, device utilities and the shares. Each operation fills a request from the fields
// and hands it to the installed native services; the facade decides only which platform gets
// which address, when the rate-us popup may appear and what a sign-in does to the leaderboard name.
#pragma once

#include "platform/NativeServices.h"
#include "platform/SingleInstance.h"
#include "platform/World.h"

#include <string>
#include <vector>

namespace Marvolt {

class BriskoMaster : public lb::Component {
  LB_COMPONENT(BriskoMaster)
public:
  static BriskoMaster* Instance() { return instance_.Get(); }

  // Addresses: empty fields take the settings `links.*`, then placeholders (see Awake).
  std::string MarketiOSURL, MarketAndroidURL, MoreGamesiOSURL, MoreGamesAndroidURL;
  std::string fbStoreLinkiOS, fbStoreLinkOther;
  std::string m_shareMessage = "Enjoy Brisko Games";
  std::string m_shareURL;
  std::string m_title = "Alert Title";
  std::string m_message = "Alert message";
  std::string m_usernamePlaceHolder = "username";
  std::string m_passwordPlaceHolder = "password";
  std::string m_button = "Ok";
  std::vector<std::string> m_buttons{"Cancel", "Ok"};
  int m_applicationBadgeNumber = 3;
  std::vector<std::string> m_excludedOptions;
  std::string m_shareImageRelativePath;
  /// The application's store identifier, from the settings `links.storeId`.
  std::string storeApplicationId;
  /// The folder of the app's data (the app sets it; GetImageFullPath builds on it).
  static inline std::string dataFolder;

  static void Fields(lb::FieldList<BriskoMaster>& f);
  static void Methods(lb::MethodList<BriskoMaster>& m);
  void Awake() override;
  void Start() override;
  void OnDestroy() override { lb::ReleaseInstance(instance_, this); }

  lb::DevicePlatform Platform() const;

  // Game services.
  bool IsAuthenticated();
  void AuthenticateUser();
  bool IsGameServicesAvailable();
  void SignOut();

  // Dialogs and toasts; their completions drop what they receive.
  void ShowAlertDialogWithSingleButton();
  void ShowAlertDialogWithMultipleButtons();
  void ShowPlainTextPromptDialog();
  void ShowSecuredTextPromptDialog();
  void ShowLoginPromptDialog();
  void ShowShortDurationToast();
  void ShowLongDurationToast();

  // Store, rating and utilities.
  void RateUs();
  void OpenRateUs();
  void MoreGames();
  void OpenStoreURL();
  void OpenStoreLink(const std::string& _applicationID);
  void AskForReviewNow();
  std::string GetUUID();
  void SetApplicationIconBadgeNumber();
  std::string GetImageFullPath() const;

  // Shares.
  bool IsFBShareServiceAvailable();
  bool IsTwitterShareServiceAvailable();
  bool IsWhatsAppServiceAvailable();
  void ShareURLOnFB();
  void ShareScreenshotOnFB();
  void ShareImageOnFB();
  void ShareTextMessageOnTwitter();
  void ShareURLOnTwitter();
  void ShareScreenshotOnTwitter();
  void ShareImageOnTwitter();
  void ShareTextMessageOnWhatsApp();
  void ShareScreenshotOnWhatsApp();
  void ShareImageOnWhatsApp();
  void ShareTextMessageOnSocialNetwork();
  void ShareScreenShotOnSocialNetwork();
  void ShareImageOnSocialNetwork();
  void ShareURLOnSocialNetwork();
  void ShareTextMessageUsingShareSheet();
  void ShareURLUsingShareSheet();
  void ShareScreenShotUsingShareSheet();
  void ShareImageAtPathUsingShareSheet();
  void FinishedSharing(lb::ShareResult) {}

  // What the game asked for, as the screens' tests read it.
  int rateUsRequests = 0;  ///< OpenRateUs calls that spawned the popup
  int rateNowRequests = 0;
  int shareRequests = 0;
  int moreGamesRequests = 0;

private:
  enum class Attach { None, Screenshot, Image };
  void Open(const char* op, const std::string& address);
  void Share(const char* op, const char* composer, bool withText, const std::string& link, Attach attach, bool sheet);
  void SignInFinished(bool ok);
  static inline lb::Ref<BriskoMaster> instance_;
};

}  // namespace Marvolt
