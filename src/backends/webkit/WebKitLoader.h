// The web-view service the game links: it loads the WebKitGTK module (lanebeat_webkit.so) on
// the first view asked for and hands everything on to it. Until then nothing of GTK is loaded;
// when the module or the display is missing, views are refused with one log line.
#pragma once

#include "backends/webkit/WebKitModule.h"

#include <memory>
#include <string>

namespace lb {

class WebKitLoader final : public WebViewService {
public:
  explicit WebKitLoader(WebViewHost host) : host_(std::move(host)) {}
  ~WebKitLoader() override;
  WebKitLoader(const WebKitLoader&) = delete;
  WebKitLoader& operator=(const WebKitLoader&) = delete;

  std::unique_ptr<WebView> Create(const WebViewOptions& options, WebViewCallbacks callbacks) override;
  void Pump() override;
  /// True once the module was loaded and GTK started.
  bool Loaded() const { return service_ != nullptr; }
  /// Where the module is looked for: $LANEBEAT_WEBKIT_MODULE, beside the program, the build's own.
  static std::string ModulePath();

private:
  bool Load();

  WebViewHost host_;
  void* module_ = nullptr;
  std::unique_ptr<WebViewService> service_;
  bool tried_ = false;
};

}  // namespace lb
