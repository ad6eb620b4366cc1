// The native services in the browser build: dialogs, toasts, the local profile and the device
// identifier as on the desktop (the desktop's services do them); addresses open in a new tab;
// a share goes to the browser's share sheet with the picture as a PNG file, or, where the page
// has none (plain http on a LAN address is not a secure context), the picture is downloaded.
#pragma once

#include "backends/desktop/DesktopNativeServices.h"

#include <functional>
#include <memory>

namespace lb {

class WebNativeServices final : public NativeServices {
public:
  explicit WebNativeServices(const std::filesystem::path& dataFolder);

  void Alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             AlertClosed closed) override {
    desktop_.Alert(title, message, buttons, std::move(closed));
  }
  /// The desktop's in-game prompt, with the phone's on-screen keyboard up while it is open.
  void Prompt(PromptKind kind, const std::string& title, const std::string& message,
              const std::vector<std::string>& placeholders, const std::vector<std::string>& buttons,
              PromptClosed closed) override;
  void Toast(const std::string& message, bool longDuration) override { desktop_.Toast(message, longDuration); }
  bool OpenUrl(const std::string& address) override;
  bool GameServicesAvailable() override { return desktop_.GameServicesAvailable(); }
  bool IsSignedIn() override { return desktop_.IsSignedIn(); }
  std::string Alias() override { return desktop_.Alias(); }
  void SignIn(std::function<void(bool, const std::string&)> done) override { desktop_.SignIn(std::move(done)); }
  void SignOut() override { desktop_.SignOut(); }
  std::string DeviceId() override { return desktop_.DeviceId(); }
  bool ShareServiceAvailable(const std::string&) override { return true; }
  void Share(const ShareRequest& request, std::function<void(ShareResult)> done) override;
  bool ReviewEnabled() override { return false; }
  void RequestReview() override {}

  /// Hands a finished share's result to its caller and what the on-screen keyboard typed to
  /// SDL (as its own key and text events); once a frame, before the window is polled.
  void Poll();

private:
  DesktopNativeServices desktop_;
  std::function<void(ShareResult)> shareDone_;
  int shares_ = 0;
  int prompts_ = 0;  // prompts open (each holds the keyboard up)
};

}  // namespace lb
