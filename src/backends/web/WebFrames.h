// The in-app web view in the browser build: an <iframe> laid over the canvas inside the margins
// the game asks for. Its page reaches the game through postMessage, and a message is taken only
// from that frame's window and from the origin of the page the frame was sent to. A page the
// game copied into its data folder (a file:// address there) is loaded from the same relative
// address on the game's own server, where the build puts the assets' pages.
#pragma once

#include "platform/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace lb {

class WebFrameService final : public WebViewService {
public:
  /// `dataFolder`: the folder whose file:// pages map to the server's copies ("/lanebeat").
  explicit WebFrameService(std::string dataFolder);
  ~WebFrameService() override;
  std::unique_ptr<WebView> Create(const WebViewOptions& options, WebViewCallbacks callbacks) override;
  void Pump() override;

  /// The address the frame loads for `url`: a page in the data folder becomes its relative
  /// address on the game's server; others stay as they are. Empty when it may not be loaded.
  std::string FrameAddress(const std::string& url) const;

  struct Frame;  // one view's frame, shared with the views handed out

private:
  std::string dataFolder_;
  std::vector<std::shared_ptr<Frame>> frames_;
};

}  // namespace lb
