// The native services on the desktop: addresses open in the system browser through xdg-open
// (an argument vector, never a shell, and only http, https and mailto), shares land in the
// user's pictures folder with their text on the clipboard, a local profile stands in for game
// services, and the device identifier is kept in the data folder. Dialogs and toasts are drawn
// in the game by the dialog layer (InGameDialogs()); with none in the scene they are logged
// (never an entered text) and answered with the first button.
#pragma once

#include "platform/NativeServices.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lb {

/// The program and arguments that open `address`, or nothing (with the reason in `why`).
std::optional<std::vector<std::string>> BrowserCommand(const std::string& address, std::string& why);

/// Where shares are written: XDG_PICTURES_DIR when set, else ~/Pictures/Lanebeat; empty with
/// neither set.
std::filesystem::path SharePicturesFolder();

class DesktopNativeServices final : public NativeServices {
public:
  /// Starts a program with its argument vector; false when it could not be started.
  using Spawner = std::function<bool(const std::vector<std::string>& argv)>;
  struct Options {
    std::filesystem::path dataFolder;                      ///< DATA/device-id lives here; empty: kept in memory
    std::filesystem::path picturesFolder;                  ///< where shares go; empty: SharePicturesFolder()
    std::string profileName;                               ///< the local profile's alias; empty: the user's login
    Spawner spawn;                                         ///< empty: posix_spawnp
    std::function<void(const std::string&)> setClipboard;  ///< empty: the clipboard is left alone
  };
  explicit DesktopNativeServices(Options options);
  ~DesktopNativeServices() override;

  void Alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             AlertClosed closed) override;
  void Prompt(PromptKind kind, const std::string& title, const std::string& message,
              const std::vector<std::string>& placeholders, const std::vector<std::string>& buttons,
              PromptClosed closed) override;
  void Toast(const std::string& message, bool longDuration) override;
  bool OpenUrl(const std::string& address) override;
  bool GameServicesAvailable() override { return true; }
  bool IsSignedIn() override { return signedIn_; }
  std::string Alias() override { return signedIn_ ? options_.profileName : std::string(); }
  void SignIn(std::function<void(bool, const std::string&)> done) override;
  void SignOut() override { signedIn_ = false; }
  std::string DeviceId() override;
  bool ShareServiceAvailable(const std::string&) override { return true; }
  void Share(const ShareRequest& request, std::function<void(ShareResult)> done) override;
  bool ReviewEnabled() override { return false; }
  void RequestReview() override {}

  /// The files the last share wrote (picture first when there was one).
  const std::vector<std::filesystem::path>& lastShareFiles() const { return lastShare_; }

private:
  bool Spawn(const std::vector<std::string>& argv);
  void Reap();
  Options options_;
  bool signedIn_ = false;
  std::string deviceId_;
  std::vector<pid_t> children_;
  std::vector<std::filesystem::path> lastShare_;
  int shareCount_ = 0;
};

}  // namespace lb
