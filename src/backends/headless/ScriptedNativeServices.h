// Native services for tests and headless runs: every request is recorded (entered texts never
// are), dialogs are drawn in the game or answered with a scripted button and texts, sign-in
// succeeds or fails as scripted, and addresses are checked like the desktop's but never opened.
#pragma once

#include "platform/NativeServices.h"

#include <string>
#include <vector>

namespace lb {

class ScriptedNativeServices final : public NativeServices {
public:
  /// One request as the game made it.
  struct Call {
    std::string op;       ///< "alert", "prompt", "toast", "open", "signin", "signout", "share", "review"
    std::string address;  ///< open: the address
    std::string title;    ///< alert and prompt: the title; toast: the message
    std::vector<std::string> buttons;
    std::vector<std::string> placeholders;
    PromptKind kind = PromptKind::PlainText;
    bool longToast = false;
    ShareRequest share;  ///< share: the request (its picture pointer cleared)
    bool hadPicture = false;
    bool refused = false;  ///< open: the address was refused
  };
  std::vector<Call> calls;

  // The script.
  /// Dialogs and toasts go to the in-game dialog layer when one lives (recorded all the same),
  /// so a scripted player presses their buttons and types into them; otherwise, or when off,
  /// they are answered from the script below.
  bool drawDialogs = false;
  std::string pressButton;  ///< empty: the last button
  std::vector<std::string> enterTexts;
  bool signInSucceeds = true;
  std::string alias = "Player";
  bool available = true;
  bool reviewEnabled = true;
  std::string deviceId = "00000000-0000-4000-8000-000000000000";
  ShareResult shareResult = ShareResult::Done;

  /// The addresses opened, in order.
  std::vector<std::string> Opened() const;
  /// The calls of one kind.
  std::vector<Call> Calls(const std::string& op) const;

  void Alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             AlertClosed closed) override;
  void Prompt(PromptKind kind, const std::string& title, const std::string& message,
              const std::vector<std::string>& placeholders, const std::vector<std::string>& buttons,
              PromptClosed closed) override;
  void Toast(const std::string& message, bool longDuration) override;
  bool OpenUrl(const std::string& address) override;
  bool GameServicesAvailable() override { return available; }
  bool IsSignedIn() override { return signedIn_; }
  std::string Alias() override { return signedIn_ ? alias : std::string(); }
  void SignIn(std::function<void(bool, const std::string&)> done) override;
  void SignOut() override;
  std::string DeviceId() override { return deviceId; }
  bool ShareServiceAvailable(const std::string&) override { return available; }
  void Share(const ShareRequest& request, std::function<void(ShareResult)> done) override;
  bool ReviewEnabled() override { return reviewEnabled; }
  void RequestReview() override;

private:
  std::string Pressed(const std::vector<std::string>& buttons) const;
  bool signedIn_ = false;
};

}  // namespace lb
