// What the game asks of the device around a run: dialogs and toasts, opening an address in the
// system browser, game-services sign-in, a device identifier, sharing and the review request.
// The app installs a backend (the desktop one, or a scripted fake in tests); until then every
// request is logged and dropped. Entered texts go to the completion only: never to a log.
#pragma once

#include "platform/Log.h"
#include "platform/SettingTable.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lb {

/// Which phone's paths the game takes; `Other` is the desktop.
enum class DevicePlatform { IPhone, Android, Other };

/// The setting `platform` of checked settings: "ios", "android" or "other" (the default).
inline DevicePlatform PlatformFromSettings(const nlohmann::json& settings) {
  const std::string v = SettingText(settings, "platform");
  if (v == "ios") return DevicePlatform::IPhone;
  if (v == "android") return DevicePlatform::Android;
  return DevicePlatform::Other;
}

/// A picture kept in memory: top-down RGB, 8 bits per channel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  bool empty() const { return width <= 0 || height <= 0 || rgb.empty(); }
};

enum class PromptKind { PlainText, SecuredText, Login };
enum class ShareResult { Closed, Failed, Done };

/// One share as the composer was filled: which composer ("facebook", "twitter", "whatsapp",
/// "social", "sheet"), its text and link (empty: none), and at most one attachment.
struct ShareRequest {
  std::string composer;
  std::string text;
  std::string link;
  const Picture* picture = nullptr;   ///< a screenshot; read only during Share()
  std::string imagePath;              ///< an image file to attach
  std::vector<std::string> excluded;  ///< share-sheet targets left out
  bool anchorAtTouch = false;
};

class NativeServices {
public:
  using AlertClosed = std::function<void(const std::string& button)>;
  /// The pressed button and the entered texts (one per field; empty on a cancel).
  using PromptClosed = std::function<void(const std::string& button, const std::vector<std::string>& inputs)>;

  virtual ~NativeServices() = default;
  virtual void Alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                     AlertClosed closed) = 0;
  /// `placeholders` has one entry per field (two for Login: user name, then the secured field).
  virtual void Prompt(PromptKind kind, const std::string& title, const std::string& message,
                      const std::vector<std::string>& placeholders, const std::vector<std::string>& buttons,
                      PromptClosed closed) = 0;
  virtual void Toast(const std::string& message, bool longDuration) = 0;
  /// Opens an http, https or mailto address in the system browser; false when refused or failed.
  virtual bool OpenUrl(const std::string& address) = 0;

  virtual bool GameServicesAvailable() = 0;
  virtual bool IsSignedIn() = 0;
  /// The signed-in user's alias; empty before a sign-in.
  virtual std::string Alias() = 0;
  virtual void SignIn(std::function<void(bool ok, const std::string& error)> done) = 0;
  virtual void SignOut() = 0;

  /// A stable identifier of this device (kept across runs).
  virtual std::string DeviceId() = 0;
  virtual bool ShareServiceAvailable(const std::string& composer) = 0;
  virtual void Share(const ShareRequest& request, std::function<void(ShareResult)> done) = 0;
  virtual bool ReviewEnabled() = 0;
  virtual void RequestReview() = 0;
};

/// Logs and drops every request: the service before a backend is installed.
class NoNativeServices final : public NativeServices {
public:
  void Alert(const std::string& title, const std::string&, const std::vector<std::string>&, AlertClosed) override {
    Log::Info("native: no native services; alert \"", title, "\" not shown");
  }
  void Prompt(PromptKind, const std::string& title, const std::string&, const std::vector<std::string>&,
              const std::vector<std::string>&, PromptClosed) override {
    Log::Info("native: no native services; prompt \"", title, "\" not shown");
  }
  void Toast(const std::string&, bool) override { Log::Info("native: no native services; toast not shown"); }
  bool OpenUrl(const std::string& address) override {
    Log::Info("native: no native services; not opening ", address);
    return false;
  }
  bool GameServicesAvailable() override { return false; }
  bool IsSignedIn() override { return false; }
  std::string Alias() override { return {}; }
  void SignIn(std::function<void(bool, const std::string&)> done) override {
    if (done) done(false, "no game services");
  }
  void SignOut() override {}
  std::string DeviceId() override { return {}; }
  bool ShareServiceAvailable(const std::string&) override { return false; }
  void Share(const ShareRequest& r, std::function<void(ShareResult)> done) override {
    Log::Info("native: no native services; ", r.composer, " share dropped");
    if (done) done(ShareResult::Failed);
  }
  bool ReviewEnabled() override { return false; }
  void RequestReview() override {}
};

namespace detail {
inline NoNativeServices noNativeServices;
inline NativeServices* nativeServices = &noNativeServices;
}  // namespace detail

/// The installed native services (one per process, like the device they stand for).
inline NativeServices& Native() { return *detail::nativeServices; }
/// Installs `services` (not owned); nullptr goes back to logging and dropping.
inline void SetNativeServices(NativeServices* services) {
  detail::nativeServices = services ? services : &detail::noNativeServices;
}

}  // namespace lb

namespace lb {

/// Reads the last frame the renderer drew (the app installs it with the window; headless there
/// is none and a capture finds nothing). False when nothing could be read.
using ScreenReadBack = std::function<bool(Picture& into)>;
namespace detail {
inline ScreenReadBack screenReadBack;
}
inline void SetScreenReadBack(ScreenReadBack readBack) { detail::screenReadBack = std::move(readBack); }
inline bool ReadScreen(Picture& into) { return detail::screenReadBack && detail::screenReadBack(into); }

}  // namespace lb

namespace lb {

/// Draws the device's dialogs and toasts inside the game, where the device has none of its own
/// (the desktop). The native-services backend hands its requests here once a presenter lives;
/// the completion gets the pressed button and the entered texts, which go nowhere else.
class DialogPresenter {
public:
  virtual ~DialogPresenter() = default;
  virtual void ShowAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                         NativeServices::AlertClosed closed) = 0;
  virtual void ShowPrompt(PromptKind kind, const std::string& title, const std::string& message,
                          const std::vector<std::string>& placeholders, const std::vector<std::string>& buttons,
                          NativeServices::PromptClosed closed) = 0;
  virtual void ShowToast(const std::string& message, bool longDuration) = 0;
};
namespace detail {
inline DialogPresenter* dialogPresenter = nullptr;
}
/// The presenter in place, or nullptr (dialogs are then answered without being shown).
inline DialogPresenter* InGameDialogs() { return detail::dialogPresenter; }
inline void SetDialogPresenter(DialogPresenter* presenter) { detail::dialogPresenter = presenter; }
/// Takes `presenter` out, when it is the one in place.
inline void RemoveDialogPresenter(const DialogPresenter* presenter) {
  if (detail::dialogPresenter == presenter) detail::dialogPresenter = nullptr;
}

}  // namespace lb
